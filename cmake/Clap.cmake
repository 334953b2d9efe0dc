# The CLAP module comes from clap-juce-extensions (main branch, the commit below, with its clap
# and clap-helpers submodules). Name a local checkout with KELTO_CLAP_EXTENSIONS_DIR, or allow
# fetching it with KELTO_FETCH_CLAP (default on Windows only).
set(KELTO_CLAP_EXTENSIONS_COMMIT 51a9359315298de632cf44e9d7524940868441e6)
set(KELTO_CLAP_EXTENSIONS_DIR "" CACHE PATH "A clap-juce-extensions checkout with its submodules")
if(WIN32)
  set(_kelto_fetch_clap_default ON)
else()
  set(_kelto_fetch_clap_default OFF)
endif()
option(KELTO_FETCH_CLAP "Fetch clap-juce-extensions when no checkout is named" ${_kelto_fetch_clap_default})

set(_kelto_clap_source "")
if(KELTO_CLAP_EXTENSIONS_DIR)
  if(NOT EXISTS "${KELTO_CLAP_EXTENSIONS_DIR}/CMakeLists.txt"
     OR NOT EXISTS "${KELTO_CLAP_EXTENSIONS_DIR}/clap-libs/clap/include/clap/clap.h")
    message(FATAL_ERROR "KELTO_CLAP_EXTENSIONS_DIR (${KELTO_CLAP_EXTENSIONS_DIR}) holds no clap-juce-extensions checkout with its submodules")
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
  # The CLAP headers, for the project's own CLAP host test.
  set(KELTO_CLAP_INCLUDE_DIR "${_kelto_clap_source}/clap-libs/clap/include")
  message(STATUS "Kelto-Quon: CLAP module from ${_kelto_clap_source}")
else()
  message(STATUS "Kelto-Quon: CLAP module skipped (needs clap-juce-extensions at commit ${KELTO_CLAP_EXTENSIONS_COMMIT} with submodules: -DKELTO_CLAP_EXTENSIONS_DIR=<checkout> or -DKELTO_FETCH_CLAP=ON)")
endif()
# Read by scripts/build-and-install.sh.
if(_kelto_clap_source)
  set(KELTO_HAS_CLAP_MODULE ON CACHE INTERNAL "")
else()
  set(KELTO_HAS_CLAP_MODULE OFF CACHE INTERNAL "")
endif()
