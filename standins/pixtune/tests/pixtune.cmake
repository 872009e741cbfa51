# The tests load the library the way the data source does.
set(WIN_TEST_DEPENDS TQ4K90Pixtune)
