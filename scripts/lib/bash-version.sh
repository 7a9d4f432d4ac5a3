# Sourced first by every script of the repository: they need bash 4.4 or newer
# (mapfile's kin, an empty array under `set -u`), and macOS's own /bin/bash is
# 3.2. Written so that bash 3.2 itself can run it.

# Succeeds quietly for bash 4.4 and newer; otherwise says on standard error
# why COMMAND cannot run under this bash and how to mend it, and fails.
#   bash_new_enough COMMAND MAJOR MINOR VERSION-TEXT PATH
bash_new_enough() {
  if [ "$2" -gt 4 ] || { [ "$2" -eq 4 ] && [ "$3" -ge 4 ]; }; then
    return 0
  fi
  {
    echo "$1: needs bash 4.4 or newer, and this is bash $4 ($5)."
    echo "On macOS, whose own bash is 3.2, install Homebrew's (brew install bash) and run the command with it:"
    echo "  \"\$(brew --prefix)/bin/bash\" $1"
    echo "or, with Homebrew's folders first on PATH (eval \"\$(brew shellenv)\"), as $1 again."
  } >&2
  return 1
}
