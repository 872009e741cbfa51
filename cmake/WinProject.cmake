# Helpers shared by every component's CMakeLists.txt.

# Staging tree: deliverables are placed here under their Windows file names.
set(WIN_STAGE_DIR ${CMAKE_BINARY_DIR}/stage CACHE INTERNAL "")
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
set(CMAKE_BUILD_RPATH ${CMAKE_BINARY_DIR}/lib)

if(WIN_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Warnings as errors for our own code.
function(win_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror -Wno-unused-parameter
                         -Wno-missing-field-initializers)
endfunction()

# win_platform_library(<name> [LINK <libs>...])
# A platform DLL stand-in: a shared library built from src/*.cpp of the calling folder.
function(win_platform_library name)
  cmake_parse_arguments(ARG "" "" "LINK" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
  if(NOT srcs)
    set(srcs ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${srcs} "// ${name} has no exports yet.\n")
  endif()
  add_library(${name} SHARED ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/platform/include
                             PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_LINK})
  win_warnings(${name})
endfunction()

# win_tests(<name> LINK <libs>...)
# One GoogleTest binary from tests/*.cpp of the calling folder; every case is its own CTest test,
# so cases run in parallel, each in a fresh process.
function(win_tests name)
  if(NOT WIN_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "LINK;ENV" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  # Extra targets a test area needs (fixture modules, child programs) live in tests/*.cmake.
  file(GLOB extras CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cmake)
  foreach(extra ${extras})
    include(${extra})
  endforeach()
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARG_LINK} win_testing GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  win_warnings(${name})
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "WIN_BUILD_DIR=${CMAKE_BINARY_DIR};${ARG_ENV}")
endfunction()
