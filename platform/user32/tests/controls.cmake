# dialogs.dll: the dialog templates, bitmap, icon and cursor of the dialog and control tests.
win_module(user32_dialogs_module NAME dialogs.dll SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/dialog_fixture/dialogs_module.cpp)
win_resources(user32_dialogs_module ${CMAKE_CURRENT_SOURCE_DIR}/tests/dialog_fixture/dialogs.rc
              INCLUDE_DIRS ${CMAKE_CURRENT_SOURCE_DIR}/tests/dialog_fixture)
list(APPEND WIN_TEST_DEPENDS user32_dialogs_module)
