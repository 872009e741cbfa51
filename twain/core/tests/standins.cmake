# The simulated scanner driver and the image-effect library the scan tests load from the data
# source's folder.
list(APPEND WIN_TEST_DEPENDS TQ4K90lld TQ4K90Pixtune)
