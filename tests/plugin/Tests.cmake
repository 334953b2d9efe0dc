file(GLOB KELTO_PLUGIN_TEST_SOURCES CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/*.cpp")
add_executable(kelto_plugin_tests ${KELTO_PLUGIN_TEST_SOURCES})
target_link_libraries(kelto_plugin_tests PRIVATE kelto_plugin_code GTest::gtest)
add_test(NAME plugin_tests COMMAND kelto_plugin_tests --gtest_brief=1)
