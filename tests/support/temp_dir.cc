/*
 * Creates a uniquely named folder under the system temporary directory and removes it with all its
 * contents on destruction. Free helpers write, read, list, create and snapshot files for tests.
 * The destructor and the iterators take error_code overloads, so filesystem failures during
 * cleanup do not throw.
 */
#include "support/temp_dir.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace vemba_test {

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "vemba-test-XXXXXX").string();
  // mkdtemp replaces the six X in place, which is why the string's own buffer is passed and then
  // read back.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  // Canonical, so that paths the store resolves compare equal to ours.
  path_ = fs::canonical(pattern);
}

TempDir::~TempDir() {
  std::error_code ec;
  // Tests may leave read-only folders behind; make them removable first.
  for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add | fs::perm_options::nofollow, ec);
  // The iterator does not visit the root itself, so its permissions are restored separately;
  // nofollow on the entries keeps a link's target outside the folder unchanged.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

void write_file(const fs::path& path, std::string_view bytes) {
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> list_names(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  // A missing or unreadable folder yields an empty list rather than an error.
  for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
    names.push_back(it->path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::error_code make_file(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  // O_EXCL makes an existing file an error (EEXIST) instead of opening it; only errno is reported.
  if (fd < 0) return {errno, std::generic_category()};
  ::close(fd);
  return {};
}

std::map<std::string, std::string> tree_of(const fs::path& folder, std::string_view except) {
  std::map<std::string, std::string> tree;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (!except.empty() && it->path().filename() == except) continue;
    const std::string at = fs::relative(it->path(), folder).string();
    // symlink_status records a link as its target text rather than following it into a folder or
    // file.
    const fs::file_status st = it->symlink_status();
    if (fs::is_symlink(st))
      tree[at] = "-> " + fs::read_symlink(it->path()).string();
    else if (fs::is_directory(st))
      tree[at] = "dir";
    else
      tree[at] = slurp(it->path());
  }
  return tree;
}

}  // namespace vemba_test
