# tarvox_plugin(NAME SOURCES...): one plug-in, one `<name>.gau` exporting Linkage and
# ImportTable and nothing else.

if(TARVOX_WINDOWS)
  include(${CMAKE_CURRENT_LIST_DIR}/TarvoxWindows.cmake)
endif()

function(tarvox_plugin name)
  add_library(${name} SHARED ${ARGN})
  target_link_libraries(${name} PRIVATE tarvox_frame)
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    SUFFIX ".gau"
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY ${TARVOX_GAUGE_DIR}
    RUNTIME_OUTPUT_DIRECTORY ${TARVOX_GAUGE_DIR})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  if(TARVOX_WINDOWS)
    tarvox_windows_plugin(${name})
  endif()
  set_property(GLOBAL APPEND PROPERTY TARVOX_PLUGINS ${name})
endfunction()
