# The tests install the module as a printer's driver, with a stand-in manual-duplex prompt.
win_program(driverui_flipwait NAME TQ4K90Flipwait.exe SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/fixtures/flipwait.cpp)
set(WIN_TEST_DEPENDS zvr7T30ui_x64 driverui_flipwait)
