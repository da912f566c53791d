# tarvox_plugin(NAME SOURCES...): one plug-in, one `<name>.gau` exporting Linkage and
# ImportTable and nothing else.
set(TARVOX_PLUGINS "" CACHE INTERNAL "every plug-in built")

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
    # No dependency on a MinGW runtime DLL.
    target_link_options(${name} PRIVATE -static -static-libgcc -static-libstdc++)
  endif()
  set(TARVOX_PLUGINS ${TARVOX_PLUGINS} ${name} CACHE INTERNAL "every plug-in built")
endfunction()
