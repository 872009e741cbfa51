# The simulated scanner driver the scan tests load from the data source's folder.
list(APPEND WIN_TEST_DEPENDS TQ4K90lld)
