# The plug-in's own code in layers, each a library that links only the layers below it:
#   kelto_engine (core/engine, plain C++)
#   kelto_params (core/params: parameter table, per-user folder, XML guard, theme colours, settings file)
#   kelto_state  (state/: state manager, presets, randomisation, notification)
#   kelto_ui     (ui/: synth panel, controls, menus, themes, interface font)
#   KeltoQuon    (plugin/: the processor; the shared-code target that juce_add_plugin creates)
# The JUCE layers are object libraries compiled with KeltoQuon's JUCE settings; their objects
# all end up in KeltoQuon, which compiles JUCE once. The plug-in formats and every JUCE-based
# test link KeltoQuon. cmake/CheckLayers.cmake fails the build when a file includes upward.
set(KELTO_FORMATS VST3)

juce_add_plugin(KeltoQuon
  PRODUCT_NAME "Kelto-Quon"
  COMPANY_NAME "Tamb"
  COMPANY_WEBSITE ""
  VERSION 1.0
  BUNDLE_ID com.tamb.kelto-quon
  PLUGIN_MANUFACTURER_CODE Tamb
  PLUGIN_CODE Kqon
  IS_SYNTH TRUE
  NEEDS_MIDI_INPUT TRUE
  NEEDS_MIDI_OUTPUT FALSE
  IS_MIDI_EFFECT FALSE
  EDITOR_WANTS_KEYBOARD_FOCUS TRUE
  VST3_CATEGORIES Instrument
  COPY_PLUGIN_AFTER_BUILD FALSE
  FORMATS ${KELTO_FORMATS})

add_custom_target(kelto_layer_check ALL
  COMMAND ${CMAKE_COMMAND} -DKELTO_SOURCE_ROOT=${CMAKE_SOURCE_DIR} -P ${CMAKE_SOURCE_DIR}/cmake/CheckLayers.cmake
  COMMENT "Checking that no layer includes a higher one"
  VERBATIM)

# kelto_add_layer(<target> <folder> [LINKS <lower layers>...])
function(kelto_add_layer target folder)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "LINKS")
  file(GLOB_RECURSE _sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${folder}/*.cpp")
  add_library(${target} OBJECT ${_sources})
  target_include_directories(${target} PUBLIC "${CMAKE_SOURCE_DIR}")
  # PRIVATE, so that KeltoQuon's own properties never refer back to a layer it links.
  target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:KeltoQuon,INCLUDE_DIRECTORIES>)
  target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:KeltoQuon,COMPILE_DEFINITIONS>)
  target_compile_options(${target} PRIVATE $<TARGET_PROPERTY:KeltoQuon,COMPILE_OPTIONS>)
  target_link_libraries(${target} PUBLIC ${arg_LINKS})
  add_dependencies(${target} kelto_layer_check)
endfunction()

kelto_add_layer(kelto_params core/params LINKS kelto_engine)
kelto_add_layer(kelto_state state LINKS kelto_params)
add_subdirectory("${CMAKE_SOURCE_DIR}/resources" "${CMAKE_BINARY_DIR}/resources")
kelto_add_layer(kelto_ui ui LINKS kelto_state kelto_binary_data)

file(GLOB KELTO_PROCESSOR_SOURCES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/plugin/*.cpp")
target_sources(KeltoQuon PRIVATE ${KELTO_PROCESSOR_SOURCES})
target_include_directories(KeltoQuon PUBLIC "${CMAKE_SOURCE_DIR}")
add_dependencies(KeltoQuon kelto_layer_check)

target_compile_definitions(KeltoQuon PUBLIC
  JUCE_WEB_BROWSER=0
  JUCE_USE_CURL=0
  JUCE_VST3_CAN_REPLACE_VST2=0
  JUCE_DISPLAY_SPLASH_SCREEN=0
  JUCE_REPORT_APP_USAGE=0
  JUCE_MODAL_LOOPS_PERMITTED=1)

target_link_libraries(KeltoQuon
  PUBLIC
    kelto_engine
  PRIVATE
    # Object libraries hand their objects only to the target that links them directly.
    kelto_params
    kelto_state
    kelto_ui
    juce::juce_core
    juce::juce_events
    juce::juce_data_structures
    juce::juce_graphics
    juce::juce_gui_basics
    juce::juce_gui_extra
    juce::juce_audio_basics
    juce::juce_audio_processors
    juce::juce_audio_plugin_client
    juce::juce_animation
    juce::juce_recommended_config_flags)

target_compile_options(KeltoQuon PRIVATE $<$<CXX_COMPILER_ID:GNU,Clang>:-Wall -Wextra -Wshadow -Wno-float-equal>)

kelto_sanitize_juce_sources(KeltoQuon)

# Test executables link KeltoQuon and need the same JUCE headers and settings it was built with.
add_library(kelto_plugin_code INTERFACE)
target_link_libraries(kelto_plugin_code INTERFACE KeltoQuon)
target_include_directories(kelto_plugin_code INTERFACE
  $<TARGET_PROPERTY:KeltoQuon,INCLUDE_DIRECTORIES>)
target_compile_definitions(kelto_plugin_code INTERFACE
  $<TARGET_PROPERTY:KeltoQuon,COMPILE_DEFINITIONS>)

