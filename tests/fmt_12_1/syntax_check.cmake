# cmake -DSOURCE=file.cc -DCOMMANDS=compile_commands.json -DFMT_INCLUDE=dir -P syntax_check.cmake
# Compiles SOURCE for syntax only, by the command the build compiles it with,
# with the {fmt} headers of FMT_INCLUDE ahead of any other and header-only.

file(READ ${COMMANDS} commands)
string(JSON count LENGTH "${commands}")
math(EXPR last "${count} - 1")
set(command)
foreach(i RANGE ${last})
  string(JSON file GET "${commands}" ${i} file)
  if(file STREQUAL SOURCE)
    string(JSON command GET "${commands}" ${i} command)
    string(JSON directory GET "${commands}" ${i} directory)
    break()
  endif()
endforeach()
if(NOT command)
  message(FATAL_ERROR "${SOURCE} is not in ${COMMANDS}, which configuring the build writes")
endif()

# The compiler, the build's flags but those that write a file or name the
# compiled {fmt}, and the source.
separate_arguments(words UNIX_COMMAND "${command}")
list(POP_FRONT words compiler)
set(args -fsyntax-only -H -isystem ${FMT_INCLUDE} -DFMT_HEADER_ONLY)
set(skip_next FALSE)
foreach(word IN LISTS words)
  if(skip_next)
    set(skip_next FALSE)
  elseif(word MATCHES "^-(o|MF|MT|MQ)$")
    set(skip_next TRUE)
  elseif(NOT word MATCHES "^-(c|MD|MMD|DFMT_SHARED)$")
    list(APPEND args ${word})
  endif()
endforeach()

execute_process(COMMAND ${compiler} ${args} WORKING_DIRECTORY ${directory} RESULT_VARIABLE failed
                OUTPUT_VARIABLE out ERROR_VARIABLE err)
# -H lists every header read, on a line of its own after its depth in dots
# (each line's end doubled, so that one match cannot take the next one's).
string(REPLACE "\n" "\n\n" lines "\n${err}\n")
string(REGEX MATCHALL "\n\\.+ [^\n]*/fmt/[a-z_-]+\\.h\n" fmt_headers "${lines}")
foreach(line IN LISTS fmt_headers)
  string(REGEX REPLACE "^\n\\.+ (.*)\n$" "\\1" header "${line}")
  string(FIND "${header}" "${FMT_INCLUDE}/fmt/" at)
  if(NOT at EQUAL 0)
    message(FATAL_ERROR "${SOURCE}: {fmt} is taken from ${header}, not from ${FMT_INCLUDE}")
  endif()
endforeach()
if(failed)
  # What the compiler said, without the headers read nor the headers without
  # include guards that GCC lists at the end.
  string(REGEX REPLACE "\n\\.+ [^\n]*" "" said "\n${err}")
  string(REGEX REPLACE "Multiple include guards may be useful for:\n.*$" "" said "${said}")
  string(REPLACE ";" " " shown "${compiler};${args}")
  message(FATAL_ERROR "${SOURCE} does not compile against the {fmt} of ${FMT_INCLUDE}:${said}\n"
                      "(in ${directory}: ${shown})")
endif()
