# The plug-in's own code lives in one library target, KeltoQuon (the shared-code target that
# juce_add_plugin creates). The plug-in formats and every JUCE-based test link this same target.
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

file(GLOB KELTO_PLUGIN_SOURCES CONFIGURE_DEPENDS
  "${CMAKE_SOURCE_DIR}/core/*.cpp"
  "${CMAKE_SOURCE_DIR}/state/*.cpp"
  "${CMAKE_SOURCE_DIR}/ui/*.cpp")
target_sources(KeltoQuon PRIVATE ${KELTO_PLUGIN_SOURCES})
target_include_directories(KeltoQuon PUBLIC "${CMAKE_SOURCE_DIR}")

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

kelto_uninstrument_juce_sources(KeltoQuon)

# Test executables link KeltoQuon and need the same JUCE headers and settings it was built with.
add_library(kelto_plugin_code INTERFACE)
target_link_libraries(kelto_plugin_code INTERFACE KeltoQuon)
target_include_directories(kelto_plugin_code INTERFACE
  $<TARGET_PROPERTY:KeltoQuon,INCLUDE_DIRECTORIES>)
target_compile_definitions(kelto_plugin_code INTERFACE
  $<TARGET_PROPERTY:KeltoQuon,COMPILE_DEFINITIONS>)

