# A language resource DLL "<prefix>twrc<code>.dll" with the strings the core loads.
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/langdll_empty.cpp "// Resources only.\n")
win_module(twaincore_langdll NAME zvr7twrcenus.dll SOURCES ${CMAKE_CURRENT_BINARY_DIR}/langdll_empty.cpp)
win_resources(twaincore_langdll ${CMAKE_CURRENT_SOURCE_DIR}/tests/fixtures/twrcenus.rc)
list(APPEND WIN_TEST_DEPENDS twaincore_langdll)
