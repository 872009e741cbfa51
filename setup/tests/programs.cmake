# Programs the setup tests run: the network search as a whole process.
win_program(netsearch NAME netsearch.exe SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/programs/netsearch.cpp
            LINK setup_core_x64)
set(SETUP_TEST_DEPENDS netsearch netdevice package_config)
