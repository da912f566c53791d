# The Windows files: each plug-in a PE32 DLL with its panel bitmaps as bitmap resources,
# linked statically so that it needs no MinGW runtime DLL, and the archive a user unpacks into
# the simulator's folder with the installer beside it (cmake --build <dir> --target package, or
# cpack --preset windows).
enable_language(RC)

# Where the files go, relative to the simulator's folder.
set(TARVOX_PACKAGE_GAUGE_DIR "Gauges")
set(TARVOX_PACKAGE_PROGRAM_DIR "Tarvox/Zentra 747 Edition")

set(TARVOX_STATIC_RUNTIME -static -static-libgcc -static-libstdc++)

function(tarvox_windows_plugin name)
  target_link_options(${name} PRIVATE ${TARVOX_STATIC_RUNTIME})
  if(COMMAND tarvox_panel_resources)
    tarvox_panel_resources(${name} ${name})
  endif()
  # Only the system's own plug-ins go into the archive, never a test's gauge.
  string(FIND "${CMAKE_CURRENT_SOURCE_DIR}/" "${CMAKE_SOURCE_DIR}/plugins/" at)
  if(at EQUAL 0)
    install(TARGETS ${name} RUNTIME DESTINATION "${TARVOX_PACKAGE_GAUGE_DIR}")
  endif()
endfunction()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME tarvox)
set(CPACK_PACKAGE_VENDOR Tarvox)
set(CPACK_PACKAGE_FILE_NAME tarvox-zentra747-win32)
# The archive unpacks straight into the simulator's folder.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
# Once the archive's files are staged, the installer is made from the same files beside it
# (installer/nsis.cmake writes the script).
set(TARVOX_MAKE_INSTALLER ${CMAKE_BINARY_DIR}/installer/make_installer.cmake)
set(CPACK_PRE_BUILD_SCRIPTS ${TARVOX_MAKE_INSTALLER})
include(CPack)
