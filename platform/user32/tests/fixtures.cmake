# Fixture programs and modules of the window tests; tests copy them into their root.
# winchild.exe: the program the cross-process window tests start.
win_program(user32_window_child NAME winchild.exe SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/fixtures/window_child.cpp)
list(APPEND WIN_TEST_DEPENDS user32_window_child)

# A module registering a class of its own (classes.dll).
win_module(user32_class_module NAME classes.dll SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/fixtures/class_module.cpp)
list(APPEND WIN_TEST_DEPENDS user32_class_module)
