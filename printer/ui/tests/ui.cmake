# The tests install the module as a printer's driver.
set(WIN_TEST_DEPENDS zvr7T30ui_x64)
