# The registration library stand-in the start-mode tests load.
set(WIN_TEST_DEPENDS TQ4K90Btnlink)
