# The tests install the module as a printer's driver with its language and bitmap modules and
# help files, a stand-in manual-duplex prompt, and "spoolss.dll" for the spooler's identity calls.
win_program(driverui_flipwait NAME TQ4K90Flipwait.exe SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/fixtures/flipwait.cpp)
# A host process of the driver; the tests run it under the image names the driver tells apart.
win_program(driverui_host NAME driverhost.exe SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/fixtures/driverhost.cpp)
# An English language module with the basic and watermark page templates only.
win_module(driverui_twopages NAME TQ4K90enus.dll SOURCES ${CMAKE_SOURCE_DIR}/standins/driverlang/resource_module.cpp)
win_resources(driverui_twopages ${CMAKE_SOURCE_DIR}/standins/driverlang/language.rc DEFINES LANG_EN TWO_PAGES)
set(WIN_TEST_DEPENDS zvr7T30ui_x64 zvr7T30DR driverui_flipwait driverui_host driverui_twopages driverlang_enus_x64
    driverlang_ar_x64 driverlang_de_x64 driverart_x64 driverhelp_enus_x64 driverhelp_ar_x64 driverhelp_de_x64
    spoolss_dll)
