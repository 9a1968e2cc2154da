# The layers, lowest first. A library may use only the layers before it.
set(QW_LAYERS core search data backend settings sync platform ui features app)

# qw_include_root(NAME DIR): an include root that holds only DIR, reachable as
# "NAME/file.h". A target sees the roots of what it links and nothing else,
# so an include that points up a layer does not resolve and the build fails.
function(qw_include_root name dir)
  set(root ${CMAKE_BINARY_DIR}/include_roots/${name})
  file(MAKE_DIRECTORY ${root})
  if(NOT IS_SYMLINK ${root}/${name})
    file(CREATE_LINK ${dir} ${root}/${name} SYMBOLIC)
  endif()
  set(QW_INCLUDE_ROOT_${name} ${root} PARENT_SCOPE)
endfunction()

# The sanitizer build links the layers as shared libraries: static ones are copied into every
# test program, and each copy carries its own UndefinedBehaviorSanitizer data (gigabytes in all).
set(QW_LIBRARY_TYPE STATIC CACHE STRING "How the layers are linked: STATIC or SHARED")

# qw_library(NAME DEPS ...): a library from every .cpp/.h under src/NAME.
# Its qw_* dependencies must be layers below it.
# qw_library(NAME DEPS ... MODULES FILE): one library per folder of src/NAME instead, as FILE declares
# them with qw_feature_module(); qw_NAME then stands for all of them.
function(qw_library name)
  cmake_parse_arguments(A "" "MODULES" "DEPS;SOURCES" ${ARGN})
  list(FIND QW_LAYERS ${name} own)
  if(own LESS 0)
    message(FATAL_ERROR "qw_library(${name}): not a layer of QW_LAYERS")
  endif()
  foreach(dep ${A_DEPS})
    if(dep MATCHES "^qw_(.+)$")
      list(FIND QW_LAYERS ${CMAKE_MATCH_1} below)
      if(below LESS 0 OR NOT below LESS own)
        message(FATAL_ERROR "qw_library(${name}): ${dep} is not a layer below ${name}")
      endif()
    endif()
  endforeach()
  if(A_SOURCES)
    set(srcs ${A_SOURCES})
  else()
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
         ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  endif()
  if(A_MODULES)
    # qw_feature_module() reads these through the caller's scope.
    set(QW_MODULES_LAYER ${name})
    set(QW_MODULES_DEPS ${A_DEPS})
    include(${A_MODULES})
    get_property(parts GLOBAL PROPERTY QW_MODULE_TARGETS_${name})
    add_library(qw_${name} INTERFACE)
    target_link_libraries(qw_${name} INTERFACE ${parts})
  else()
    set(parts qw_${name})
    qw_include_root(${name} ${CMAKE_SOURCE_DIR}/src/${name})
    qw_add_part(qw_${name} "${srcs}" "${QW_INCLUDE_ROOT_${name}}" "${A_DEPS}")
  endif()
  # The include roots hold only what the compiler searches; an include through ".." it would
  # find beside the file, so such includes are refused before the library compiles.
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/qw_${name}_includes.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DDIR=${CMAKE_CURRENT_SOURCE_DIR} -DSTAMP=${stamp}
            -P ${CMAKE_SOURCE_DIR}/cmake/check_includes.cmake
    DEPENDS ${srcs} ${CMAKE_SOURCE_DIR}/cmake/check_includes.cmake
    COMMENT "Includes of qw_${name}" VERBATIM)
  add_custom_target(qw_${name}_includes DEPENDS ${stamp})
  foreach(part ${parts})
    add_dependencies(${part} qw_${name}_includes)
  endforeach()
endfunction()

# qw_add_part(TARGET SOURCES ROOT DEPS): one library of a layer, or of one of its modules.
function(qw_add_part target srcs root deps)
  add_library(${target} ${QW_LIBRARY_TYPE} ${srcs})
  # No <target>_EXPORTS define: nothing uses it, and the objects stay those of the static build.
  set_target_properties(${target} PROPERTIES DEFINE_SYMBOL "")
  target_include_directories(${target} PUBLIC ${root})
  target_link_libraries(${target} PUBLIC ${deps})
endfunction()

# qw_feature_module(NAME USES ...), in the MODULES file of qw_library: the library qw_feature_NAME from
# the folder NAME, linking the layers below and the modules it names, and nothing else.
function(qw_feature_module name)
  cmake_parse_arguments(A "" "" "USES" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.h)
  # Its own include root, holding only LAYER/NAME: a module sees the headers of the modules it links
  # and no others, so an include of one it did not name does not compile.
  set(root ${CMAKE_BINARY_DIR}/include_roots/${QW_MODULES_LAYER}_${name})
  file(MAKE_DIRECTORY ${root}/${QW_MODULES_LAYER})
  if(NOT IS_SYMLINK ${root}/${QW_MODULES_LAYER}/${name})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${name} ${root}/${QW_MODULES_LAYER}/${name} SYMBOLIC)
  endif()
  list(TRANSFORM A_USES PREPEND qw_feature_)
  qw_add_part(qw_feature_${name} "${srcs}" "${root}" "${QW_MODULES_DEPS};${A_USES}")
  set_property(GLOBAL APPEND PROPERTY QW_MODULE_TARGETS_${QW_MODULES_LAYER} qw_feature_${name})
endfunction()

# qw_tests(NAME DEPS ...): one GoogleTest program from every .cpp under tests/NAME. ctest runs
# each test on its own, or with QW_TEST_SHARDS=N each program as N processes sharing its tests.
set(QW_TEST_SHARDS 0 CACHE STRING "Run each test program as this many processes (0: one per test)")
function(qw_tests name)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.h)
  if(NOT srcs)
    return()
  endif()
  add_executable(test_${name} ${srcs})
  target_include_directories(test_${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(test_${name} PRIVATE ${A_DEPS} qw_testmain GTest::gtest GTest::gmock Qt6::Test)
  # Function names in the stack a crashing test prints.
  set_target_properties(test_${name} PROPERTIES ENABLE_EXPORTS ON)
  if(QW_TEST_SHARDS GREATER 0)
    # A few processes per program, each running its share of the tests: under the sanitizers
    # starting a test program costs far more than most tests take.
    math(EXPR last "${QW_TEST_SHARDS} - 1")
    set(run)
    if(QW_SANITIZE)
      set(run ${CMAKE_SOURCE_DIR}/tools/run-sanitized-test.sh)
    endif()
    foreach(i RANGE ${last})
      add_test(NAME test_${name}.shard${i} COMMAND ${run} $<TARGET_FILE:test_${name}>)
      set_tests_properties(test_${name}.shard${i} PROPERTIES ENVIRONMENT
        "QT_QPA_PLATFORM=offscreen;GTEST_TOTAL_SHARDS=${QW_TEST_SHARDS};GTEST_SHARD_INDEX=${i}")
    endforeach()
  else()
    # tools/test-dates.sh preloads the fake clock through this launcher.
    set_target_properties(test_${name} PROPERTIES CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/tools/test-launch.sh)
    gtest_discover_tests(test_${name}
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
      DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
