# A driver-style UI module whose PROPSHEETUI function adds three pages (driverpages.dll).
win_module(comctl32_driver_pages NAME driverpages.dll SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/fixtures/driver_pages.cpp
           LINK comctl32)
win_resources(comctl32_driver_pages ${CMAKE_CURRENT_SOURCE_DIR}/tests/controls.rc)
list(APPEND WIN_TEST_DEPENDS comctl32_driver_pages)
