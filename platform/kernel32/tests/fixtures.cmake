# Fixture modules and programs of the kernel32 tests, built into ${WIN_MODULE_DIR}.
set(fixtures ${CMAKE_CURRENT_SOURCE_DIR}/tests/fixtures)

win_module(fixture_fault NAME fault.dll SOURCES ${fixtures}/fault.cpp)
# The faults must reach the signal handlers, not the undefined-behaviour checks.
target_compile_options(fixture_fault PRIVATE -fno-sanitize=undefined)
target_link_options(fixture_fault PRIVATE -fno-sanitize=undefined)
win_module(fixture_refuse NAME refuse.dll SOURCES ${fixtures}/refuse.cpp)
win_module(fixture_probe NAME probe.dll SOURCES ${fixtures}/probe.cpp ORDINALS ProbeFirst@1 ProbeSeventh@7)
win_program(fixture_loader NAME loader.exe SOURCES ${fixtures}/loader.cpp)

# A module with an import nothing provides: linked without the check win_module makes.
add_library(fixture_needs SHARED ${fixtures}/needs.cpp)
set_target_properties(fixture_needs PROPERTIES PREFIX "" OUTPUT_NAME needs SUFFIX ".dll" NO_SONAME ON
                      LIBRARY_OUTPUT_DIRECTORY ${WIN_MODULE_DIR})

add_executable(fixture_foreign_host ${fixtures}/foreign_host.cpp)
target_link_libraries(fixture_foreign_host PRIVATE dl)
win_warnings(fixture_foreign_host)

set(WIN_TEST_DEPENDS fixture_fault fixture_refuse fixture_probe fixture_loader fixture_needs fixture_foreign_host
    sti)  # a platform library the tests do not link
