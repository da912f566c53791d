# The installer: the merge's and the installation step's suites link the merge library, and the
# step as a person runs it, natively: the console helper installs into a folder standing for the
# simulator's, and the host flies the oxygen test on what it installed.
foreach(name panel_merge_test panel_install_test)
  if(TARGET ${name})
    target_link_libraries(${name} PRIVATE tarvox_merge layoutrevert_standin)
  endif()
endforeach()

if(TARGET tarvox AND TARGET panelmerge)
  add_test(NAME installer_native
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/installer/install_native.sh
            $<TARGET_FILE:panelmerge> $<TARGET_FILE:tarvox> ${TARVOX_GAUGE_DIR} ${CMAKE_SOURCE_DIR})
  set_tests_properties(installer_native PROPERTIES TIMEOUT 600)
endif()
