# The registration library stand-in the start-mode tests load, and the language libraries the
# dialog tests show.
set(WIN_TEST_DEPENDS TQ4K90Btnlink TQ4K90qvrcenus TQ4K90qvrcde)
