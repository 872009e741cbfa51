# The program the event tests register and start: it writes what the still-image library told it.
win_program(sti_launched NAME stilaunched.exe SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/fixtures/launched.cpp LINK sti)
list(APPEND WIN_TEST_DEPENDS sti_launched)
