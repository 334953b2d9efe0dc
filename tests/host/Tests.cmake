# A small VST3 host built with JUCE's own hosting: it loads the built bundle and checks
# what a host sees. It is a separate program and shares no code with the plug-in.
juce_add_console_app(kelto_host_test PRODUCT_NAME "kelto_host_test")
target_sources(kelto_host_test PRIVATE "${CMAKE_CURRENT_LIST_DIR}/HostTest.cpp")
target_compile_definitions(kelto_host_test PRIVATE
  JUCE_PLUGINHOST_VST3=1
  JUCE_WEB_BROWSER=0
  JUCE_USE_CURL=0
  JUCE_USE_FLAC=0
  JUCE_USE_OGGVORBIS=0
  JUCE_MODAL_LOOPS_PERMITTED=1)
target_link_libraries(kelto_host_test PRIVATE
  juce::juce_audio_processors
  juce::juce_recommended_config_flags
  GTest::gtest)
add_dependencies(kelto_host_test KeltoQuon_VST3)
kelto_sanitize_juce_sources(kelto_host_test)

set(_kelto_bundle "$<GENEX_EVAL:$<TARGET_PROPERTY:KeltoQuon_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>")
# Plug-in instances write their settings file into the per-user folder: keep it out of the real one.
set(_kelto_test_user_folder "XDG_CONFIG_HOME=${CMAKE_CURRENT_BINARY_DIR}/test-user-folder")
add_test(NAME host_test COMMAND kelto_host_test --gtest_brief=1)
set_tests_properties(host_test PROPERTIES ENVIRONMENT "KELTO_VST3_BUNDLE=${_kelto_bundle};${_kelto_test_user_folder}")

# Steinberg's validator checks interface conformance; scripts/build-validator.sh builds it.
set(KELTO_VST3_VALIDATOR "" CACHE FILEPATH "Steinberg's VST3 validator executable")
if(KELTO_VST3_VALIDATOR)
  set(_kelto_validator_env "${_kelto_test_user_folder}")
  if(KELTO_SANITIZE)
    # The validator itself is not instrumented, so the sanitizer runtime must come first.
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so
                    OUTPUT_VARIABLE _kelto_asan OUTPUT_STRIP_TRAILING_WHITESPACE)
    list(APPEND _kelto_validator_env "LD_PRELOAD=${_kelto_asan}" "ASAN_OPTIONS=detect_leaks=0")
  endif()
  set(_kelto_run_validator bash "${CMAKE_SOURCE_DIR}/scripts/run-validator.sh" "${KELTO_VST3_VALIDATOR}")
  add_test(NAME vst3_validator COMMAND ${_kelto_run_validator} "${_kelto_bundle}")
  add_test(NAME vst3_validator_extensive COMMAND ${_kelto_run_validator} -e "${_kelto_bundle}")
  set_tests_properties(vst3_validator vst3_validator_extensive PROPERTIES ENVIRONMENT "${_kelto_validator_env}")
else()
  message(STATUS "Kelto-Quon: VST3 validator not given (KELTO_VST3_VALIDATOR), validator tests skipped")
endif()
