# veskar_module(NAME DEPS...): one library per source folder, sources globbed from the folder,
# so adding a file needs no edit here. A wrong include across folders fails to link.
# A folder with no source yet becomes an interface library, so the tree configures while it fills up.
function(veskar_module name)
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT _src)
    add_library(veskar_${name} INTERFACE)
    target_link_libraries(veskar_${name} INTERFACE veskar_cfg ${ARGN})
    return()
  endif()
  add_library(veskar_${name} STATIC ${_src})
  target_link_libraries(veskar_${name} PUBLIC veskar_cfg ${ARGN})
endfunction()

# veskar_test_folder(NAME LIBS...): one GoogleTest executable per test folder (tests/NAME/*.cpp).
# Tests find their fixtures through VESKAR_TEST_DATA, never through __FILE__.
function(veskar_test_folder name)
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp)
  if(NOT _src)
    return()
  endif()
  add_executable(test_${name} ${_src})
  target_link_libraries(test_${name} PRIVATE ${ARGN} veskar_testsupport GTest::gtest_main GTest::gmock)
  target_compile_definitions(test_${name} PRIVATE
    VESKAR_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data"
    VESKAR_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    VESKAR_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()
