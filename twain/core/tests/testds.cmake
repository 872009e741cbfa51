# The data source with a stand-in scan dialog, for the end-to-end tests (built into the modules
# folder under the deliverable's name).
win_module(twaincore_testds NAME zvr7T30Twain.ds SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/module/dsentry.cpp
           ${CMAKE_CURRENT_SOURCE_DIR}/tests/fixtures/test_dialog.cpp LINK twaincore afx_dllmain ORDINALS DS_Entry@1)
target_include_directories(twaincore_testds PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests/fixtures)
win_resources(twaincore_testds ${CMAKE_CURRENT_SOURCE_DIR}/tests/fixtures/testds.rc
              INCLUDE_DIRS ${CMAKE_CURRENT_SOURCE_DIR}/tests/fixtures)
list(APPEND WIN_TEST_DEPENDS twaincore_testds)
