# Fails when a file includes a header of a layer above its own, when product code includes
# test code or climbs out of its folder with "..", or when the engine includes JUCE.
# Run as: cmake -DKELTO_SOURCE_ROOT=<tree> -P CheckLayers.cmake
# The layers, lowest first; a file may include its own layer and the ones listed before it.
set(_layers core/engine core/params state ui plugin)

if(NOT KELTO_SOURCE_ROOT)
  message(FATAL_ERROR "CheckLayers: KELTO_SOURCE_ROOT is not set")
endif()

set(_violations "")
list(LENGTH _layers _count)
math(EXPR _last "${_count} - 1")
foreach(_index RANGE ${_last})
  list(GET _layers ${_index} _layer)
  file(GLOB_RECURSE _files "${KELTO_SOURCE_ROOT}/${_layer}/*.h" "${KELTO_SOURCE_ROOT}/${_layer}/*.cpp")
  foreach(_file IN LISTS _files)
    file(STRINGS "${_file}" _includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    file(RELATIVE_PATH _shown "${KELTO_SOURCE_ROOT}" "${_file}")
    foreach(_line IN LISTS _includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*)[\">].*$" "\\1" _target "${_line}")
      if(_target MATCHES "^tests/" OR _target MATCHES "(^|/)\\.\\./")
        list(APPEND _violations "${_shown}: includes ${_target}")
      endif()
      if(_layer STREQUAL "core/engine" AND _target MATCHES "^juce_")
        list(APPEND _violations "${_shown}: the engine includes JUCE (${_target})")
      endif()
      # A header of a higher layer?
      foreach(_higher RANGE ${_index} ${_last})
        if(_higher EQUAL _index)
          continue()
        endif()
        list(GET _layers ${_higher} _above)
        if(_target MATCHES "^${_above}/")
          # core/engine is not above core/params, but "core/params/" never matches "core/engine/".
          list(APPEND _violations "${_shown}: layer ${_layer} includes ${_target} from the higher layer ${_above}")
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()

if(_violations)
  list(JOIN _violations "\n  " _text)
  message(FATAL_ERROR "Layer check failed:\n  ${_text}")
endif()
