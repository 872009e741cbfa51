# A driver without one of the exports the push job binds.
win_module(scanhub_partial_lld NAME PartialLld.dll SOURCES ${CMAKE_CURRENT_LIST_DIR}/fixtures/partial_lld.cpp)
# The registration library stand-in the start-mode tests load, the simulated driver, the language
# libraries the dialog and job tests show, and a driver lacking an export.
set(WIN_TEST_DEPENDS TQ4K90Btnlink TQ4K90lld TQ4K90qvrcenus TQ4K90qvrcde scanhub_partial_lld)

# A manager showing its settings dialog, for the second-start search.
win_program(scanhub_settings_program NAME ScanhubSettings.exe
            SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/fixtures/settings_program.cpp
            LINK scanhubcore afx afx_winmain)
list(APPEND WIN_TEST_DEPENDS scanhub_settings_program)
