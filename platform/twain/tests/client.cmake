# The TWAIN test client (a library other folders' tests use too) and the fixture data sources.
add_library(twain_testclient STATIC ${CMAKE_CURRENT_SOURCE_DIR}/tests/client/twain_client.cpp
                                    ${CMAKE_CURRENT_SOURCE_DIR}/tests/client/twain_containers.cpp)
target_include_directories(twain_testclient PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/tests/client
                           ${CMAKE_CURRENT_SOURCE_DIR}/tests/fixtures)
target_link_libraries(twain_testclient PUBLIC win_testing kernel32)
win_warnings(twain_testclient)
# Tests that install the manager need both of its modules built.
add_dependencies(twain_testclient twain_32_dll twaindsm_dll)

set(twain_fixtures ${CMAKE_CURRENT_SOURCE_DIR}/tests/fixtures)
win_module(twain_fixture_source NAME fixture.ds SOURCES ${twain_fixtures}/fixture_source.cpp ORDINALS DS_Entry@1)
target_include_directories(twain_fixture_source PRIVATE ${twain_fixtures})
win_module(twain_fixture_noentry NAME noentry.ds SOURCES ${twain_fixtures}/noentry.cpp)

set(WIN_TEST_DEPENDS twain_fixture_source twain_fixture_noentry)
