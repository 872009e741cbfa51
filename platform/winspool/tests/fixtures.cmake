# Fixture modules and programs of the spooler tests, built into ${WIN_MODULE_DIR}.
set(fixtures ${CMAKE_CURRENT_SOURCE_DIR}/tests/fixtures)

# A printer driver's user-interface module that answers with a fixed DEVMODE.
win_module(spool_fixture_ui NAME fixtureui.dll SOURCES ${fixtures}/fixture_ui.cpp)
# A second process of the machine root that looks at and deletes queued jobs.
win_program(spool_fixture_jobwatch NAME jobwatch.exe SOURCES ${fixtures}/jobwatch.cpp)

set(WIN_TEST_DEPENDS spool_fixture_ui spool_fixture_jobwatch)
