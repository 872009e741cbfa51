# Helpers shared by every component's CMakeLists.txt.

include(${CMAKE_CURRENT_LIST_DIR}/WinResources.cmake)

# Staging tree: deliverables are placed here under their Windows file names.
set(WIN_STAGE_DIR ${CMAKE_BINARY_DIR}/stage CACHE INTERNAL "")
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
set(CMAKE_BUILD_RPATH ${CMAKE_BINARY_DIR}/lib)

if(WIN_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Every platform DLL stand-in; deliverables link this one target.
add_library(win_platform INTERFACE)

# Warnings as errors for our own code. GetProcAddress results are cast to the export's type
# (FARPROC to the real signature), as Windows code does.
function(win_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror -Wno-unused-parameter
                         -Wno-missing-field-initializers -Wno-cast-function-type)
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
  # Like the system's own DLLs, a platform library stays loaded once a module brought it in:
  # freeing that module leaves it and its process-wide registries in place.
  target_link_options(${name} PRIVATE -Wl,-z,nodelete)
  win_warnings(${name})
  target_link_libraries(win_platform INTERFACE ${name})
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
  # A tests/*.cmake file may list the targets the tests run (WIN_TEST_DEPENDS).
  if(WIN_TEST_DEPENDS)
    add_dependencies(${name} ${WIN_TEST_DEPENDS})
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LINK} win_testing GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  win_warnings(${name})
  # Extra variables reach each test through `env` as the test's launcher: a list inside
  # PROPERTIES ENVIRONMENT would be split into key/value pairs.
  if(ARG_ENV)
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "env;${ARG_ENV}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "WIN_BUILD_DIR=${CMAKE_BINARY_DIR}")
endfunction()

# Modules and programs keep their Windows file names. Without STAGE they are built into
# ${WIN_MODULE_DIR} (fixture modules, child programs of tests), not into the staging tree.
set(WIN_MODULE_DIR ${CMAKE_BINARY_DIR}/modules CACHE INTERNAL "")

# Shared by win_module and win_program: output folder, file name and the platform.
function(_win_deliverable target kind name stage)
  string(REGEX MATCH "\\.[^.]*$" suffix "${name}")
  string(REGEX REPLACE "\\.[^.]*$" "" base "${name}")
  if(NOT suffix OR NOT base)
    message(FATAL_ERROR "${target}: NAME must be a Windows file name with an extension, not '${name}'")
  endif()
  if(stage)
    set(dir ${WIN_STAGE_DIR}/${stage})
  else()
    set(dir ${WIN_MODULE_DIR})
  endif()
  set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME "${base}" SUFFIX "${suffix}"
                        ${kind}_OUTPUT_DIRECTORY ${dir})
  target_link_libraries(${target} PRIVATE win_platform)
  win_warnings(${target})
endfunction()

# win_module(<target> NAME <file name> [STAGE <folder>] SOURCES <files>... [LINK <libs>...]
#            [ORDINALS <symbol>@<n>...])
# A DLL, data source or other module: an ELF shared object named exactly <file name>
# ("zvr7T30ui.dll", "zvr7T30Twain.ds"), placed in ${WIN_STAGE_DIR}/<folder>. ORDINALS gives
# the exports GetProcAddress finds by ordinal, as a module definition file's "@n" entries do.
# As with a Windows DLL, the module's references to itself bind to its own definitions and
# a missing import fails the link.
function(win_module target)
  cmake_parse_arguments(ARG "" "NAME;STAGE" "SOURCES;LINK;ORDINALS" ${ARGN})
  if(NOT ARG_NAME OR NOT ARG_SOURCES)
    message(FATAL_ERROR "win_module(${target}) needs NAME and SOURCES")
  endif()
  set(srcs ${ARG_SOURCES})
  if(ARG_ORDINALS)
    set(entries "")
    foreach(entry ${ARG_ORDINALS})
      if(NOT entry MATCHES "^([A-Za-z_][A-Za-z0-9_]*)@([0-9]+)$")
        message(FATAL_ERROR "win_module(${target}): ORDINALS entry '${entry}' is not <symbol>@<n>")
      endif()
      list(APPEND entries "{${CMAKE_MATCH_2}, \"${CMAKE_MATCH_1}\"}")
    endforeach()
    list(JOIN entries ", " entries)
    set(table ${CMAKE_CURRENT_BINARY_DIR}/${target}_ordinals.cpp)
    file(GENERATE OUTPUT ${table} CONTENT
         "// Ordinal exports of ${ARG_NAME}.\n#include \"winplat/exports.h\"\n\nWIN_ORDINAL_EXPORTS(${entries});\n")
    list(APPEND srcs ${table})
  endif()
  add_library(${target} SHARED ${srcs})
  _win_deliverable(${target} LIBRARY "${ARG_NAME}" "${ARG_STAGE}")
  set_target_properties(${target} PROPERTIES NO_SONAME ON)
  # Own references bind inside the module, and every import must exist when it is linked.
  target_link_options(${target} PRIVATE -Wl,-Bsymbolic -Wl,--no-undefined)
  target_link_libraries(${target} PRIVATE ${ARG_LINK})
endfunction()

# win_program(<target> NAME <file name> [STAGE <folder>] SOURCES <files>... [LINK <libs>...])
# A program: an ELF executable named exactly <file name> ("Setup.exe"), placed in
# ${WIN_STAGE_DIR}/<folder>. Its exported symbols (resources, DECLSPEC_EXPORT) are visible to
# GetProcAddress(NULL, ...) and the resource functions.
function(win_program target)
  cmake_parse_arguments(ARG "" "NAME;STAGE" "SOURCES;LINK" ${ARGN})
  if(NOT ARG_NAME OR NOT ARG_SOURCES)
    message(FATAL_ERROR "win_program(${target}) needs NAME and SOURCES")
  endif()
  add_executable(${target} ${ARG_SOURCES})
  _win_deliverable(${target} RUNTIME "${ARG_NAME}" "${ARG_STAGE}")
  set_target_properties(${target} PROPERTIES ENABLE_EXPORTS ON)
  target_link_libraries(${target} PRIVATE ${ARG_LINK})
endfunction()
