# A small CLAP host of the project's own: plain C++ against the CLAP headers (include path
# only), no JUCE and none of the plug-in's code. It loads the built module with dlopen.
file(GLOB _kelto_clap_host_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/*.cpp")
add_executable(kelto_clap_host_test ${_kelto_clap_host_sources})
target_include_directories(kelto_clap_host_test PRIVATE "${CMAKE_SOURCE_DIR}")
target_include_directories(kelto_clap_host_test SYSTEM PRIVATE "${KELTO_CLAP_INCLUDE_DIR}")
target_link_libraries(kelto_clap_host_test PRIVATE GTest::gtest ${CMAKE_DL_LIBS})
target_compile_options(kelto_clap_host_test PRIVATE $<$<CXX_COMPILER_ID:GNU,Clang>:-Wall -Wextra -Wshadow>)
add_dependencies(kelto_clap_host_test KeltoQuon_CLAP)

add_test(NAME clap_host_test COMMAND kelto_clap_host_test --gtest_brief=1)
# Plug-in instances write their settings file into the per-user folder: keep it out of the real one.
set_tests_properties(clap_host_test PROPERTIES ENVIRONMENT
  "KELTO_CLAP_MODULE=$<TARGET_FILE:KeltoQuon_CLAP>;XDG_CONFIG_HOME=${CMAKE_CURRENT_BINARY_DIR}/clap-test-user-folder")
