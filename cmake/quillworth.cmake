# qw_library(NAME DEPS ...): a static library from every .cpp/.h under src/NAME.
function(qw_library name)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(qw_${name} STATIC ${srcs})
  target_include_directories(qw_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(qw_${name} PUBLIC ${A_DEPS})
  target_compile_definitions(qw_${name} PUBLIC QW_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
endfunction()

# qw_tests(NAME DEPS ...): one GoogleTest program from every .cpp under tests/NAME.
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
  gtest_discover_tests(test_${name}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    DISCOVERY_TIMEOUT 60)
endfunction()
