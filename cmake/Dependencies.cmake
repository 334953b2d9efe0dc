# JUCE 8. On Debian 12, scripts/setup-deps.sh unpacks Debian 13's JUCE 8.0.6 source package
# into the per-user cache; elsewhere a checkout can be named, or JUCE's repository is fetched.
set(KELTO_JUCE_VERSION 8.0.6)

set(_kelto_cache_dir "$ENV{KELTO_CACHE_DIR}")
if(NOT _kelto_cache_dir)
  set(_kelto_cache_dir "$ENV{HOME}/.cache/kelto-quon")
endif()

# The pinned version first; scripts/setup-deps.sh takes a later 8.0.x once Debian drops the pin.
set(_kelto_default_juce "")
if(EXISTS "${_kelto_cache_dir}/juce-${KELTO_JUCE_VERSION}/CMakeLists.txt")
  set(_kelto_default_juce "${_kelto_cache_dir}/juce-${KELTO_JUCE_VERSION}")
else()
  file(GLOB _kelto_juce_trees LIST_DIRECTORIES true "${_kelto_cache_dir}/juce-8.0.*")
  list(SORT _kelto_juce_trees COMPARE NATURAL)
  foreach(_tree IN LISTS _kelto_juce_trees)
    if(EXISTS "${_tree}/CMakeLists.txt")
      set(_kelto_default_juce "${_tree}")
    endif()
  endforeach()
endif()
set(KELTO_JUCE_DIR "${_kelto_default_juce}" CACHE PATH "A JUCE ${KELTO_JUCE_VERSION} source tree (empty: fetch JUCE's repository)")

if(KELTO_JUCE_DIR)
  if(NOT EXISTS "${KELTO_JUCE_DIR}/CMakeLists.txt")
    message(FATAL_ERROR "KELTO_JUCE_DIR (${KELTO_JUCE_DIR}) holds no JUCE source tree; run scripts/setup-deps.sh")
  endif()
  add_subdirectory("${KELTO_JUCE_DIR}" "${CMAKE_BINARY_DIR}/juce" EXCLUDE_FROM_ALL)
  set(KELTO_JUCE_MODULES_DIR "${KELTO_JUCE_DIR}/modules")
  # Debian's tree links the system libraries and has no bundled FLAC/Ogg sources.
  set(KELTO_JUCE_IS_DEBIAN_TREE OFF)
  if(EXISTS "${KELTO_JUCE_DIR}/debian/patches/series")
    set(KELTO_JUCE_IS_DEBIAN_TREE ON)
  endif()
else()
  include(FetchContent)
  FetchContent_Declare(juce
    GIT_REPOSITORY https://github.com/juce-framework/JUCE.git
    GIT_TAG ${KELTO_JUCE_VERSION}
    GIT_SHALLOW TRUE)
  FetchContent_MakeAvailable(juce)
  set(KELTO_JUCE_MODULES_DIR "${juce_SOURCE_DIR}/modules")
  set(KELTO_JUCE_IS_DEBIAN_TREE OFF)
endif()

# The sanitizer build instruments JUCE's module sources too: a fault in the project's use of JUCE,
# such as a callback that frees what JUCE is still iterating over, is read inside JUCE's code.
# One check stays off in one file: JUCE 8.0.6's VST3 wrapper indexes its MIDI controller table
# with the host's controller number unchecked (getMidiControllerAssignment), and Steinberg's
# validator asks for number 130, one past the table, on purpose. That read lands inside the same
# object, where AddressSanitizer, still on for the file, cannot see it.
function(kelto_sanitize_juce_sources)
  if(NOT KELTO_SANITIZE)
    return()
  endif()
  set_source_files_properties("${KELTO_JUCE_MODULES_DIR}/juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp"
    TARGET_DIRECTORY ${ARGN} PROPERTIES COMPILE_OPTIONS "-fno-sanitize=bounds")
endfunction()
