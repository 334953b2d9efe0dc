# The CLAP module comes from clap-juce-extensions (main branch, commit 51a9359, with its clap
# and clap-helpers submodules). Name a local checkout with KELTO_CLAP_EXTENSIONS_DIR, or allow
# fetching it with KELTO_FETCH_CLAP (default on Windows only).
set(KELTO_CLAP_EXTENSIONS_COMMIT 51a9359)
set(KELTO_CLAP_EXTENSIONS_DIR "" CACHE PATH "A clap-juce-extensions checkout with its submodules")
if(WIN32)
  set(_kelto_fetch_clap_default ON)
else()
  set(_kelto_fetch_clap_default OFF)
endif()
option(KELTO_FETCH_CLAP "Fetch clap-juce-extensions when no checkout is named" ${_kelto_fetch_clap_default})

set(_kelto_clap_source "")
if(KELTO_CLAP_EXTENSIONS_DIR)
  if(NOT EXISTS "${KELTO_CLAP_EXTENSIONS_DIR}/CMakeLists.txt")
    message(FATAL_ERROR "KELTO_CLAP_EXTENSIONS_DIR (${KELTO_CLAP_EXTENSIONS_DIR}) holds no clap-juce-extensions checkout")
  endif()
  set(_kelto_clap_source "${KELTO_CLAP_EXTENSIONS_DIR}")
  add_subdirectory("${_kelto_clap_source}" "${CMAKE_BINARY_DIR}/clap-juce-extensions" EXCLUDE_FROM_ALL)
elseif(KELTO_FETCH_CLAP)
  include(FetchContent)
  FetchContent_Declare(clap_juce_extensions
    GIT_REPOSITORY https://github.com/free-audio/clap-juce-extensions.git
    GIT_TAG ${KELTO_CLAP_EXTENSIONS_COMMIT}
    GIT_SUBMODULES_RECURSE TRUE)
  FetchContent_MakeAvailable(clap_juce_extensions)
  set(_kelto_clap_source "${clap_juce_extensions_SOURCE_DIR}")
endif()

if(_kelto_clap_source)
  clap_juce_extensions_plugin(TARGET KeltoQuon
    CLAP_ID "com.tamb.kelto-quon"
    CLAP_FEATURES instrument synthesizer)
else()
  message(STATUS "Kelto-Quon: CLAP module skipped (no clap-juce-extensions; set KELTO_CLAP_EXTENSIONS_DIR to a checkout or KELTO_FETCH_CLAP=ON)")
endif()
