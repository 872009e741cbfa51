# The test program's own strings and dialog templates (tests/afx_tests.rc).
cmake_language(DEFER CALL win_resources afx_tests ${CMAKE_CURRENT_SOURCE_DIR}/tests/afx_tests.rc)
