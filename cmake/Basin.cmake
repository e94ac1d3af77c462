# Helpers shared by every folder's CMakeLists.txt.

# basin_library(NAME FOLDER [DEPS ...])
# A shared library from FOLDER/src/*.cpp with public headers in FOLDER/include.
function(basin_library name folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/${folder}/src/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/src/*.h ${CMAKE_SOURCE_DIR}/${folder}/include/*.h ${CMAKE_SOURCE_DIR}/${folder}/src/*.qrc)
  add_library(${name} SHARED ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/${folder}/include PRIVATE ${CMAKE_SOURCE_DIR}/${folder}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# basin_tests(NAME FOLDER [DEPS ...])
# One GoogleTest program from FOLDER/tests/*.cpp; every test runs under ctest
# with the offscreen platform so widget tests need no display.
function(basin_tests name folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/tests/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/tests/*.h)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/${folder}/tests ${CMAKE_SOURCE_DIR}/${folder}/src)
  target_link_libraries(${name} PRIVATE basin_test_main ${ARG_DEPS})
  target_compile_definitions(${name} PRIVATE
      BASIN_TEST_DATA="${CMAKE_SOURCE_DIR}/${folder}/tests/data")
  gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
endfunction()
