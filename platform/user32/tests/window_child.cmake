# The program the cross-process window tests start (winchild.exe); tests copy it into their root.
win_program(user32_window_child NAME winchild.exe SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/fixtures/window_child.cpp)
list(APPEND WIN_TEST_DEPENDS user32_window_child)
