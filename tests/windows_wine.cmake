# The restore program's logic on Linux, and the Windows files: built, checked, run under Wine
# (native build) and flown in the 32-bit host against the ELF32 plug-ins (32-bit build).
# Included by the Linux test tree after GoogleTest is set up.

# layoutrevert: the same logic as on Windows, with the registry and the message box stood in.
if(TARVOX_ALL_SUITES)
  foreach(name layoutrevert_test layoutrevert_fault_test)
    add_executable(${name} ${CMAKE_CURRENT_LIST_DIR}/layoutrevert/${name}.cpp)
    target_link_libraries(${name} PRIVATE layoutrevert_standin GTest::gtest_main)
    tarvox_suite(${name})
  endforeach()
endif()

# The Windows files: built from the same sources with MinGW-w64 into build/windows (the
# "windows" preset, with this build's panelgen where it has none yet), then run under Wine, headless. The build is a
# fixture of its own so that each Wine test reports on its own; they share one Wine prefix and
# run one at a time.
option(TARVOX_WINE_TESTS "Build the Windows files and test them under Wine" ON)
find_program(TARVOX_WINE wine)
find_program(TARVOX_MINGW_GXX i686-w64-mingw32-g++)
if(TARVOX_WINE_TESTS AND TARVOX_WINE AND TARVOX_MINGW_GXX)
  set(wine_test ${CMAKE_CURRENT_LIST_DIR}/windows/wine_test.sh)
  # One build of the Windows files, where the windows preset puts it, for both Linux builds.
  set(TARVOX_WINDOWS_DIR ${CMAKE_SOURCE_DIR}/build/windows CACHE PATH
    "the build folder of the Windows files the tests build, check and fly")
  set(windows_dir ${TARVOX_WINDOWS_DIR})
  # The native build hands the Windows build its panelgen; the i386 one leaves the Windows
  # build's own choice alone, so that flying its files never makes them again.
  set(panelgen "")
  if(TARGET panelgen AND NOT CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(panelgen $<TARGET_FILE:panelgen>)
  endif()

  add_test(NAME windows_build
    COMMAND ${wine_test} build ${CMAKE_SOURCE_DIR} ${windows_dir} ${panelgen}
            "${TARVOX_ONLY_PLUGINS}")
  set_tests_properties(windows_build PROPERTIES
    FIXTURES_SETUP windows_files TIMEOUT 1800 RESOURCE_LOCK windows_build)
  # The loader's own suite reads the Windows files too: never while they are being made.
  if(TEST pe_loader_test)
    set_tests_properties(pe_loader_test PROPERTIES FIXTURES_REQUIRED windows_files)
  endif()

  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    # The 32-bit host loads the Windows files themselves: every scenario and the built-in flight
    # flown on them must leave the journal the ELF32 plug-ins leave.
    include(${CMAKE_CURRENT_LIST_DIR}/journal_compare_tests.cmake)
    return()
  endif()

  # Where i386 programs run under qemu-user, Wine starts each program in minutes: the time
  # limits grow tenfold (wine_test.sh scales its own waits by the same factor, handed to it
  # here), and the tests carry the label "wine" for scripts/test.sh, which runs them there only
  # when asked (--wine). Which way i386 programs run is the set-up's answer, read from the file
  # it leaves; a build configured before any set-up ran takes them as native.
  set(i386_answer ${CMAKE_SOURCE_DIR}/build/i386-programs)
  set(i386_programs native)
  if(EXISTS ${i386_answer})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${i386_answer})
    file(STRINGS ${i386_answer} i386_line LIMIT_COUNT 1)
    string(REGEX MATCH "^[a-z]+" i386_programs "${i386_line}")
  endif()
  set(wine_scale 1)
  if(i386_programs STREQUAL "emulated")
    set(wine_scale 10)
  endif()
  set(wine_env "TARVOX_WINE_SCALE=${wine_scale};TARVOX_I386=${i386_programs}")
  math(EXPR wine_timeout "600 * ${wine_scale}")
  math(EXPR layoutrevert_timeout "1800 * ${wine_scale}")

  add_test(NAME wine_prefix COMMAND ${wine_test} prefix ${windows_dir})
  # The prefix step first finds out whether Wine runs here at all; where it does not, it and
  # every Wine test report themselves skipped (exit 77) with the reason.
  set_tests_properties(wine_prefix PROPERTIES
    FIXTURES_SETUP wine_prefix TIMEOUT ${wine_timeout} RESOURCE_LOCK wine SKIP_RETURN_CODE 77
    LABELS wine ENVIRONMENT "${wine_env}")

  # The remote clicks and keystrokes run in one program: every program Wine starts counts.
  foreach(what gauges remote warning_box layoutrevert)
    add_test(NAME wine_${what} COMMAND ${wine_test} ${what} ${windows_dir})
    set(limit ${wine_timeout})
    if(what STREQUAL layoutrevert)
      set(limit ${layoutrevert_timeout})
    endif()
    set_tests_properties(wine_${what} PROPERTIES
      FIXTURES_REQUIRED "windows_files;wine_prefix" TIMEOUT ${limit} RESOURCE_LOCK wine
      SKIP_RETURN_CODE 77 LABELS wine ENVIRONMENT "${wine_env}")
  endforeach()
  # The installer, made by the package target, silently into a folder standing for the
  # simulator's; the i386 host (build/linux32's, built there when missing) flies what it installed.
  add_test(NAME wine_installer
    COMMAND ${wine_test} installer ${windows_dir} ${CMAKE_SOURCE_DIR}/build/linux32/bin/tarvox
            ${CMAKE_SOURCE_DIR})
  set_tests_properties(wine_installer PROPERTIES
    FIXTURES_REQUIRED "windows_files;wine_prefix" TIMEOUT ${layoutrevert_timeout}
    RESOURCE_LOCK "wine;windows_build" SKIP_RETURN_CODE 77 LABELS wine ENVIRONMENT "${wine_env}")
  # The wine server and Windows' services stay up from the prefix step to this one.
  add_test(NAME wine_stop COMMAND ${wine_test} stop ${windows_dir})
  set_tests_properties(wine_stop PROPERTIES
    FIXTURES_CLEANUP wine_prefix TIMEOUT 300 RESOURCE_LOCK wine LABELS wine
    ENVIRONMENT "${wine_env}")
  # These two read the files and the archive without running them, and take no Wine lock:
  # they never wait for the prefix.
  foreach(what files package)
    add_test(NAME windows_${what} COMMAND ${wine_test} ${what} ${windows_dir})
    set_tests_properties(windows_${what} PROPERTIES
      FIXTURES_REQUIRED windows_files TIMEOUT 600 RESOURCE_LOCK windows_build)
  endforeach()
else()
  message(WARNING "Windows files under Wine: not tested (needs wine and i686-w64-mingw32-g++)")
endif()
