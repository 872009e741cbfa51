# The data source with a stand-in scan dialog, for the end-to-end tests (built into the modules
# folder under the deliverable's name).
win_module(twaincore_testds NAME zvr7T30Twain.ds SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/module/dsentry.cpp
           ${CMAKE_CURRENT_SOURCE_DIR}/tests/fixtures/test_dialog.cpp LINK twaincore ORDINALS DS_Entry@1)
list(APPEND WIN_TEST_DEPENDS twaincore_testds)
