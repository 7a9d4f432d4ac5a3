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
  message(FATAL_ERROR "${SOURCE} is not in ${COMMANDS}: build the project first")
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
# -H lists every header read, one a line after its depth in dots, and GCC
# ends with a list of headers without include guards; the rest is what the
# compiler said.
string(REGEX MATCHALL "[^\n]+" lines "${err}")
set(said)
set(in_guard_list FALSE)
foreach(line IN LISTS lines)
  if(line MATCHES "^\\.+ (.*)$")
    set(header ${CMAKE_MATCH_1})
    string(FIND "${header}" "${FMT_INCLUDE}/fmt/" at)
    if(header MATCHES "/fmt/[a-z_-]+\\.h$" AND NOT at EQUAL 0)
      message(FATAL_ERROR "${SOURCE}: {fmt} is taken from ${header}, not from ${FMT_INCLUDE}")
    endif()
  elseif(line STREQUAL "Multiple include guards may be useful for:")
    set(in_guard_list TRUE)
  elseif(NOT (in_guard_list AND line MATCHES "^[^:]+$"))
    string(APPEND said "${line}\n")
  endif()
endforeach()
if(failed)
  string(REPLACE ";" " " shown "${compiler};${args}")
  message(FATAL_ERROR "${SOURCE} does not compile against the {fmt} of ${FMT_INCLUDE}:\n${said}"
                      "(in ${directory}: ${shown})")
endif()
