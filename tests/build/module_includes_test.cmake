# cmake -DSCRIPT=<check_module_includes.cmake> -DCMAKE_DIR=<the project's cmake/> -DWORK=<empty folder>
#       -P module_includes_test.cmake
# Runs the module include check over small module trees and compares its verdict and message; then
# builds small projects whose modules are libraries of their own, where a module compiles against the
# modules it names and not against one it does not name.
cmake_minimum_required(VERSION 3.25)

set(failures "")

# A folder of its own: several runs of the suite (one per test date) share the build tree.
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND mktemp -d ${WORK}/run.XXXXXX OUTPUT_VARIABLE WORK OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE made)
if(NOT made EQUAL 0)
  message(FATAL_ERROR "module include check: no folder of its own under ${WORK}")
endif()

# check(name expect_ok expected_text declarations files...): each file is "path|line".
function(check name expect_ok expected declarations)
  set(root ${WORK}/${name})
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root})
  file(WRITE ${root}/modules.cmake "${declarations}\n")
  foreach(entry ${ARGN})
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 path)
    list(GET parts 1 text)
    file(APPEND ${root}/${path} "${text}\n")
  endforeach()
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${root} -DSTAMP=${root}/stamp -P ${SCRIPT}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(said "${out}${err}")
  if(expect_ok AND NOT rc EQUAL 0)
    set(failures "${failures}\n${name}: refused: ${said}" PARENT_SCOPE)
    return()
  endif()
  if(NOT expect_ok AND rc EQUAL 0)
    set(failures "${failures}\n${name}: passed, expected a refusal" PARENT_SCOPE)
    return()
  endif()
  if(expect_ok AND NOT EXISTS ${root}/stamp)
    set(failures "${failures}\n${name}: passed without its stamp" PARENT_SCOPE)
    return()
  endif()
  if(expected)
    string(FIND "${said}" "${expected}" at)
    if(at LESS 0)
      set(failures "${failures}\n${name}: no \"${expected}\" in: ${said}" PARENT_SCOPE)
    endif()
  endif()
endfunction()

set(two "qw_feature_top(USES b)\nqw_feature_module(b)\nqw_feature_module(a USES b)")

check(declared_include TRUE "" "${two}"
      "a/x.cpp|#include \"features/b/y.h\"" "b/y.h|#pragma once" "top.cpp|#include \"features/b/y.h\"")
check(own_module_and_layers TRUE "" "${two}"
      "b/y.cpp|#include \"features/b/y.h\"" "b/z.cpp|#include \"core/json.h\"" "a/q.cpp|#include \"features/b/y.h\"")
check(undeclared_include FALSE "b/deep/z.cpp:2: #  include \"features/a/x.h\" (b does not name a)" "${two}"
      "a/x.h|#pragma once" "b/deep/z.cpp|// a\n  #  include \"features/a/x.h\"")
check(top_file_undeclared FALSE "top.cpp:1: #include \"features/a/x.h\" ((top) does not name a)" "${two}"
      "a/x.h|#pragma once" "top.cpp|#include \"features/a/x.h\"")
check(folder_not_declared FALSE "c/ is not declared" "${two}" "c/w.cpp|int w;")
check(unknown_module_named FALSE "a names nowhere, which is no other module"
      "qw_feature_module(a USES nowhere)" "a/x.cpp|int x;")
check(declared_twice FALSE "a is declared twice" "qw_feature_module(a)\nqw_feature_module(a)" "a/x.cpp|int x;")
check(named_below FALSE "a names b, which is declared below it"
      "qw_feature_module(a USES b)\nqw_feature_module(b)" "a/x.cpp|#include \"features/b/y.h\"" "b/y.h|#pragma once")
check(named_each_other FALSE "a names b, which is declared below it"
      "qw_feature_module(a USES b)\nqw_feature_module(b USES a)" "a/x.cpp|#include \"features/b/y.h\""
      "b/y.cpp|#include \"features/a/x.h\"" "a/x.h|#pragma once" "b/y.h|#pragma once")
check(named_but_unused TRUE "a names b but includes none of it" "${two}" "a/x.cpp|int x;" "b/y.h|#pragma once")

# build(name expect_ok expected_text declarations): module a defines a(); module b calls it.
function(build name expect_ok expected declarations)
  set(root ${WORK}/${name})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${CMAKE_DIR} ${root}/cmake SYMBOLIC)
  file(WRITE ${root}/CMakeLists.txt "cmake_minimum_required(VERSION 3.25)
project(modules LANGUAGES CXX)
include(cmake/quillworth.cmake)
add_subdirectory(src/core)
add_subdirectory(src/features)
add_executable(program main.cpp)
target_link_libraries(program PRIVATE qw_features)
")
  file(WRITE ${root}/main.cpp "#include \"features/b/b.h\"\nint main() { return b() == 42 ? 0 : 1; }\n")
  file(WRITE ${root}/src/core/CMakeLists.txt "qw_library(core)\n")
  file(WRITE ${root}/src/core/core.h "#pragma once\ninline int base() { return 40; }\n")
  file(WRITE ${root}/src/core/core.cpp "#include \"core/core.h\"\n")
  file(WRITE ${root}/src/features/CMakeLists.txt
       "qw_library(features DEPS qw_core MODULES \${CMAKE_CURRENT_SOURCE_DIR}/modules.cmake)\n")
  file(WRITE ${root}/src/features/modules.cmake "${declarations}\n")
  file(WRITE ${root}/src/features/a/a.h "#pragma once\nint a();\n")
  file(WRITE ${root}/src/features/a/a.cpp "#include \"features/a/a.h\"\n#include \"core/core.h\"\nint a() { return base() + 1; }\n")
  file(WRITE ${root}/src/features/b/b.h "#pragma once\nint b();\n")
  file(WRITE ${root}/src/features/b/b.cpp "#include \"features/b/b.h\"\n#include \"features/a/a.h\"\nint b() { return a() + 1; }\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${root} -B ${root}/build -G Ninja
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(rc EQUAL 0)
    execute_process(COMMAND ${CMAKE_COMMAND} --build ${root}/build
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  endif()
  if(rc EQUAL 0)
    execute_process(COMMAND ${root}/build/program RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  endif()
  set(said "${out}${err}")
  if(expect_ok AND NOT rc EQUAL 0)
    set(failures "${failures}\n${name}: failed: ${said}" PARENT_SCOPE)
  elseif(NOT expect_ok AND rc EQUAL 0)
    set(failures "${failures}\n${name}: built, expected the include to fail" PARENT_SCOPE)
  elseif(NOT expect_ok AND NOT said MATCHES "${expected}")
    set(failures "${failures}\n${name}: failed without \"${expected}\": ${said}" PARENT_SCOPE)
  endif()
endfunction()

build(named TRUE "" "qw_feature_module(a)\nqw_feature_module(b USES a)")
build(not_named FALSE "features/a/a.h: No such file" "qw_feature_module(a)\nqw_feature_module(b)")

file(REMOVE_RECURSE ${WORK})
if(failures)
  message(FATAL_ERROR "module include check:${failures}")
endif()
