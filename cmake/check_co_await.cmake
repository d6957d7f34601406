cmake_minimum_required(VERSION 3.25)
# cmake -P cmake/check_co_await.cmake   (src/ and tests/; or -DLUMO_DIRS="<dir>;<dir>")
#
# GCC 12 (Debian 12's compiler) destroys twice a temporary that is
# initialised member by member inside a `co_await` expression: an aggregate
# in braces or parentheses (`co_await f(Target{x})`, `co_await f({1, s})`,
# designated initialisers) or a lambda with captures (`co_await run([s] {})`).
# The second destruction frees what the first freed: heap corruption far
# from the cause. tests/foundation/co_await_temporaries_test.cpp shows it on
# the compiler in use.
#
# The rule this check keeps: no `{` in the operand of a `co_await`. Build the
# argument or the task in a named variable first and await the variable.
# (Parenthesised aggregate initialisation, `Aggregate(x)`, breaks the same
# way and cannot be told from a constructor call here: do not write it in an
# operand either.) The check can go once the compiler is fixed and that test
# says so.
#
# Fails naming each file and line.

if(NOT LUMO_DIRS)
  get_filename_component(root ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
  set(LUMO_DIRS ${root}/src ${root}/tests)
endif()

set(offences "")
foreach(dir IN LISTS LUMO_DIRS)
  file(GLOB_RECURSE files ${dir}/*.h ${dir}/*.cpp)
  list(SORT files)
  foreach(file IN LISTS files)
    file(READ ${file} content)
    string(FIND "${content}" "co_await" at)
    if(at EQUAL -1)
      continue()
    endif()
    string(LENGTH "${content}" size)
    set(from 0)
    while(TRUE)
      string(SUBSTRING "${content}" ${from} -1 rest)
      string(FIND "${rest}" "co_await" found)
      if(found EQUAL -1)
        break()
      endif()
      math(EXPR start "${from} + ${found}")
      math(EXPR from "${start} + 8")
      # Not a word of its own, or in a line comment: skip.
      if(start GREATER 0)
        math(EXPR before "${start} - 1")
        string(SUBSTRING "${content}" ${before} 1 c)
        if(c MATCHES "[A-Za-z0-9_]")
          continue()
        endif()
      endif()
      string(SUBSTRING "${content}" 0 ${start} head)
      string(FIND "${head}" "\n" lineStart REVERSE)
      math(EXPR lineStart "${lineStart} + 1")
      math(EXPR headLength "${start} - ${lineStart}")
      string(SUBSTRING "${content}" ${lineStart} ${headLength} linePrefix)
      if(linePrefix MATCHES "//")
        continue()
      endif()
      # The operand: up to a `;`, `,` or closing bracket at depth 0.
      set(depth 0)
      set(i ${from})
      set(brace FALSE)
      while(i LESS size)
        string(SUBSTRING "${content}" ${i} 1 c)
        if(c STREQUAL "(" OR c STREQUAL "[" OR c STREQUAL "{")
          if(c STREQUAL "{")
            set(brace TRUE)
          endif()
          math(EXPR depth "${depth} + 1")
        elseif(c STREQUAL ")" OR c STREQUAL "]" OR c STREQUAL "}")
          if(depth EQUAL 0)
            break()
          endif()
          math(EXPR depth "${depth} - 1")
        elseif((c STREQUAL ";" OR c STREQUAL ",") AND depth EQUAL 0)
          break()
        endif()
        math(EXPR i "${i} + 1")
      endwhile()
      if(brace)
        string(REGEX MATCHALL "\n" breaks "${head}")
        list(LENGTH breaks line)
        math(EXPR line "${line} + 1")
        math(EXPR length "${i} - ${start}")
        string(SUBSTRING "${content}" ${start} ${length} operand)
        string(REGEX REPLACE "[ \t\r\n]+" " " operand "${operand}")
        file(RELATIVE_PATH shown ${CMAKE_CURRENT_LIST_DIR}/.. ${file})
        list(APPEND offences "${shown}:${line}: ${operand}")
      endif()
    endwhile()
  endforeach()
endforeach()

if(offences)
  list(JOIN offences "\n" text)
  message(FATAL_ERROR "A braced temporary in a co_await operand (destroyed twice by GCC 12; name it first):\n${text}")
endif()
message(STATUS "No braced temporary in any co_await operand")
