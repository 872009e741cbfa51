# The comctl32 test program carries the dialogs of tests/controls.rc.
cmake_language(DEFER CALL win_resources comctl32_tests ${CMAKE_CURRENT_SOURCE_DIR}/tests/controls.rc)
