# Resource fixtures: the test program's own resources (fixture/program.rc) and a module with
# resources but no version information (fixture/resfixture.rc -> ${WIN_MODULE_DIR}/resfixture.dll).
add_library(resfixture SHARED)
set_target_properties(resfixture PROPERTIES PREFIX "" OUTPUT_NAME resfixture SUFFIX ".dll" NO_SONAME ON
                      LIBRARY_OUTPUT_DIRECTORY ${WIN_MODULE_DIR})
win_resources(resfixture ${CMAKE_CURRENT_SOURCE_DIR}/tests/fixture/resfixture.rc)
list(APPEND WIN_TEST_DEPENDS resfixture)
# The test program exists only after this file is read.
cmake_language(DEFER CALL win_resources kernel32_tests ${CMAKE_CURRENT_SOURCE_DIR}/tests/fixture/program.rc)
