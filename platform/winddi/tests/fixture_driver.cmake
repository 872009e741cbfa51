# A small printer graphics DLL the engine tests drive: it hooks a few calls and punts the rest.
win_module(winddi_fixture_driver NAME fixddi.dll SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/fixtures/fixture_driver.cpp)
# The printer DC tests install it with the spooler tests' fixture UI module.
set(WIN_TEST_DEPENDS winddi_fixture_driver spool_fixture_ui)
