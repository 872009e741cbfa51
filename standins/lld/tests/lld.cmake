# The tests load the driver module the way the data source does.
set(WIN_TEST_DEPENDS TQ4K90lld)
