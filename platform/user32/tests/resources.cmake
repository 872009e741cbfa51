# The user32 test program carries the strings of tests/strings.rc.
cmake_language(DEFER CALL win_resources user32_tests ${CMAKE_CURRENT_SOURCE_DIR}/tests/strings.rc)
