# The registration library stand-in the start-mode tests load.
set(WIN_TEST_DEPENDS zvr7T30Btnlink)
