# One test program per layer above the engine; each links the shipped KeltoQuon target.
set(_kelto_test_support "${CMAKE_CURRENT_LIST_DIR}/support/TestMain.cpp")
foreach(_layer params state ui plugin)
  file(GLOB _sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/${_layer}/*.cpp")
  add_executable(kelto_${_layer}_tests ${_sources} ${_kelto_test_support})
  target_link_libraries(kelto_${_layer}_tests PRIVATE kelto_plugin_code GTest::gtest)
  if(_layer STREQUAL "plugin")
    # The processor's allocation checks count at the C allocator.
    target_sources(kelto_${_layer}_tests PRIVATE "${CMAKE_CURRENT_LIST_DIR}/support/AllocationCounter.cpp")
  endif()
  add_test(NAME ${_layer}_tests COMMAND kelto_${_layer}_tests --gtest_brief=1)
endforeach()

# The layer check passes on the tree and catches a deliberate upward include.
add_test(NAME layer_check COMMAND ${CMAKE_COMMAND} -DKELTO_SOURCE_ROOT=${CMAKE_SOURCE_DIR}
  -P ${CMAKE_SOURCE_DIR}/cmake/CheckLayers.cmake)
add_test(NAME layer_check_catches_upward_include COMMAND ${CMAKE_COMMAND}
  -DKELTO_SOURCE_ROOT=${CMAKE_CURRENT_LIST_DIR}/layers/upward -P ${CMAKE_SOURCE_DIR}/cmake/CheckLayers.cmake)
set_tests_properties(layer_check_catches_upward_include PROPERTIES WILL_FAIL TRUE)

# The editor tests drive live pop-up menus, which close as soon as another program on the
# shared test display takes the focus: nothing else runs beside them.
set_tests_properties(plugin_tests PROPERTIES RUN_SERIAL TRUE)
