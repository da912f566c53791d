# Included by windows_wine.cmake in the 32-bit build: each scenario file and the built-in flight
# flown twice by tarvox, on the ELF32 plug-ins and on the Windows files, each flight's
# expectations passing and the two journals the same line for line.
file(GLOB compare_scenarios ${CMAKE_SOURCE_DIR}/tests/scenarios/*.scn)
list(SORT compare_scenarios)
list(APPEND compare_scenarios builtin)
foreach(scn ${compare_scenarios})
  if(scn STREQUAL builtin)
    set(name builtin_flight)
    set(arg "")
  else()
    get_filename_component(name ${scn} NAME_WE)
    set(arg ${scn})
  endif()
  add_test(NAME windows_journal.${name}
    COMMAND ${CMAKE_COMMAND} -DTARVOX=$<TARGET_FILE:tarvox> -DSCENARIO=${arg}
      -DELF_DIR=${TARVOX_GAUGE_DIR} -DPE_DIR=${windows_dir}/gauges
      -DOUT=${CMAKE_BINARY_DIR}/windows-journal/${name}
      -P ${CMAKE_CURRENT_LIST_DIR}/journal_compare.cmake)
  set_tests_properties(windows_journal.${name} PROPERTIES
    FIXTURES_REQUIRED windows_files TIMEOUT 900 LABELS "contract;windows")
endforeach()
