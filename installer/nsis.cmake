# TarvoxSetup.exe, made by the package target beside the archive: CPack runs the script written
# here once it has staged (and stripped) the archive's files, and the script runs makensis on
# them, with the takeoff card's settings file and the voice pack of the native build.
find_program(TARVOX_MAKENSIS makensis)
set(TARVOX_VOICE_PACK "${CMAKE_SOURCE_DIR}/build/linux/simroot/sound/tarvox/747" CACHE PATH
  "the generated voice pack the installer carries (the native build's; none when missing)")
set(nsis_script ${CMAKE_CURRENT_SOURCE_DIR}/TarvoxSetup.nsi)
set(nsis_settings ${CMAKE_SOURCE_DIR}/assets/tarvox747.ini)
set(nsis_output ${CMAKE_BINARY_DIR}/package/TarvoxSetup.exe)
if(NOT TARVOX_MAKENSIS)
  message(WARNING "TarvoxSetup.exe: not made by the package target (no makensis; install nsis)")
endif()
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/make_installer.cmake.in ${TARVOX_MAKE_INSTALLER} @ONLY)
