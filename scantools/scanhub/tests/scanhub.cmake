# The registration library stand-in the start-mode tests load, and the language libraries the
# dialog tests show.
set(WIN_TEST_DEPENDS TQ4K90Btnlink TQ4K90qvrcenus TQ4K90qvrcde)

# A manager showing its settings dialog, for the second-start search.
win_program(scanhub_settings_program NAME ScanhubSettings.exe
            SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/fixtures/settings_program.cpp
            LINK scanhubcore afx afx_winmain)
list(APPEND WIN_TEST_DEPENDS scanhub_settings_program)
