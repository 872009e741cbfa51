# A program that holds the busy mutex as an enabled source does (for the tests across users).
win_program(twaincore_busyholder NAME busyholder.exe SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/fixtures/busy_holder.cpp
            LINK zvr7_shared)
list(APPEND WIN_TEST_DEPENDS twaincore_busyholder)
