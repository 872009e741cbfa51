# The registration library stand-in the start-mode tests load; the manager, its language
# libraries and the simulated driver the job tests install.
set(WIN_TEST_DEPENDS TQ4K90Btnlink TQ4K90Scanhub TQ4K90qvrcenus TQ4K90qvrcde TQ4K90lld)
