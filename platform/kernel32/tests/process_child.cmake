# The child program of the process and pipe tests (child.exe); tests copy it into their root.
win_program(kernel32_child NAME child.exe SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/fixtures/child_main.cpp)
list(APPEND WIN_TEST_DEPENDS kernel32_child)
