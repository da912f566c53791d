# Fuzzed readers: every reader of outside input, built with clang's libFuzzer and its address
# and undefined-behaviour sanitizers, and run by CTest over its seed corpus for a bounded time
# (label "fuzz"). Any crash, sanitizer report, leak, hang (an input taking over 5 s) or use of
# over 2 GB fails the test; the input that did it is written to build/<preset>/fuzz/artifacts/.
#
# The targets live in tests/fuzz/<reader>_fuzz.cpp, their seeds in tests/fuzz/corpus/<reader>/,
# where an input that once broke a reader stays (regress_*) so that every run replays it. New
# inputs the runs find go to build/<preset>/fuzz/corpus/<reader>/, never into the checkout.
#
# To fuzz one reader longer, or replay a single input:
#   build/linux/fuzz/scenario_fuzz -max_total_time=3600 -timeout=5 -rss_limit_mb=2048 \
#       build/linux/fuzz/corpus/scenario tests/fuzz/corpus/scenario
#   build/linux/fuzz/scenario_fuzz build/linux/fuzz/artifacts/scenario-crash-<hash>
# or give every CTest run longer: -DTARVOX_FUZZ_SECONDS=300.
#
# Native build only, where clang with libFuzzer is at hand (Debian's clang and
# libclang-rt-14-dev); the readers are the same code in every build. Each target is one clang++
# command over its reader's sources, outside the project's g++ toolchain.
option(TARVOX_FUZZ "Build and run the fuzz targets of the readers (needs clang and libFuzzer)" ON)
set(TARVOX_FUZZ_SECONDS 20 CACHE STRING "How long CTest runs each fuzz target, in seconds")
# The test runs start from one seed, so that a run is the same from one day to the next; a
# longer hunt (the commands at the top of this file) takes any other, or 0 for a new one each run.
set(TARVOX_FUZZ_SEED 1 CACHE STRING "libFuzzer's seed for the CTest runs (0: a new one each run)")
if(NOT TARVOX_FUZZ OR NOT CMAKE_SIZEOF_VOID_P EQUAL 8)
  return()
endif()
find_program(TARVOX_CLANGXX NAMES clang++ clang++-14)
if(NOT TARVOX_CLANGXX)
  message(WARNING "Fuzzed readers: not built (no clang++; install clang and libclang-rt-14-dev)")
  return()
endif()

set(fuzz_flags -std=c++20 -g -O1 -fno-omit-frame-pointer
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all)
# Whether this clang can link a fuzz target at all, asked once.
if(NOT DEFINED TARVOX_FUZZ_WORKS)
  set(probe ${CMAKE_BINARY_DIR}/CMakeFiles/fuzz_probe)
  file(WRITE ${probe}.cpp
    "#include <cstddef>\n#include <cstdint>\n"
    "extern \"C\" int LLVMFuzzerTestOneInput(const uint8_t *, size_t) { return 0; }\n")
  execute_process(COMMAND ${TARVOX_CLANGXX} ${fuzz_flags} ${probe}.cpp -o ${probe}
    RESULT_VARIABLE probe_rc OUTPUT_QUIET ERROR_QUIET)
  if(probe_rc EQUAL 0)
    set(TARVOX_FUZZ_WORKS ON CACHE INTERNAL "")
  else()
    set(TARVOX_FUZZ_WORKS OFF CACHE INTERNAL "")
  endif()
endif()
if(NOT TARVOX_FUZZ_WORKS)
  message(WARNING "Fuzzed readers: not built (${TARVOX_CLANGXX} cannot link -fsanitize=fuzzer; "
                  "install libclang-rt-14-dev)")
  return()
endif()

set(fuzz_dir ${CMAKE_BINARY_DIR}/fuzz)
set(fuzz_src ${CMAKE_CURRENT_LIST_DIR})
file(MAKE_DIRECTORY ${fuzz_dir}/artifacts)
file(GLOB fuzz_headers ${CMAKE_SOURCE_DIR}/host/*.h ${CMAKE_SOURCE_DIR}/host/pe/*.h
  ${CMAKE_SOURCE_DIR}/sim/*.h ${CMAKE_SOURCE_DIR}/assets/voicegen/*.h
  ${CMAKE_SOURCE_DIR}/assets/panelgen/*.h ${CMAKE_SOURCE_DIR}/frame/*.h
  ${CMAKE_SOURCE_DIR}/panelcfg/*.h ${CMAKE_SOURCE_DIR}/installer/*.h)

# tarvox_fuzz(READER SOURCES... [FLAGS ...] [LIBS ...]): tests/fuzz/READER_fuzz.cpp with the
# reader's sources, as build/<preset>/fuzz/READER_fuzz, and the CTest test fuzz.READER.
function(tarvox_fuzz reader)
  cmake_parse_arguments(F "" "" "SOURCES;FLAGS;LIBS" ${ARGN})
  set(exe ${fuzz_dir}/${reader}_fuzz)
  set(sources ${fuzz_src}/${reader}_fuzz.cpp)
  foreach(s ${F_SOURCES})
    if(IS_ABSOLUTE ${s})
      list(APPEND sources ${s})
    else()
      list(APPEND sources ${CMAKE_SOURCE_DIR}/${s})
    endif()
  endforeach()
  add_custom_command(OUTPUT ${exe}
    COMMAND ${TARVOX_CLANGXX} ${fuzz_flags} ${F_FLAGS} -I${CMAKE_SOURCE_DIR} ${sources}
            -o ${exe} ${F_LIBS}
    DEPENDS ${sources} ${fuzz_headers}
    COMMENT "Building fuzz target ${reader}_fuzz"
    VERBATIM)
  add_custom_target(${reader}_fuzz ALL DEPENDS ${exe})
  file(MAKE_DIRECTORY ${fuzz_dir}/corpus/${reader})
  add_test(NAME fuzz.${reader}
    COMMAND ${exe} -seed=${TARVOX_FUZZ_SEED} -max_total_time=${TARVOX_FUZZ_SECONDS} -timeout=5 -rss_limit_mb=2048
            -print_final_stats=1 -artifact_prefix=${fuzz_dir}/artifacts/${reader}-
            ${fuzz_dir}/corpus/${reader} ${fuzz_src}/corpus/${reader})
  math(EXPR limit "${TARVOX_FUZZ_SECONDS} + 120")
  set_tests_properties(fuzz.${reader} PROPERTIES LABELS fuzz TIMEOUT ${limit})
endfunction()

tarvox_fuzz(panel_config SOURCES panelcfg/reader.cpp)
# The installer's merge: the aircraft's panel.cfg is outside input too. The crew's windows come
# from the built-in panel, generated into the build.
tarvox_fuzz(panel_merge
  SOURCES installer/merge.cpp panelcfg/reader.cpp ${CMAKE_BINARY_DIR}/panelcfg/builtin_panel.cpp)
tarvox_fuzz(profile SOURCES host/profile.cpp host/text_util.cpp)
tarvox_fuzz(scenario SOURCES sim/scenario.cpp sim/names.cpp host/text_util.cpp)
tarvox_fuzz(phrases SOURCES sim/phrases.cpp sim/names.cpp)
tarvox_fuzz(catalogue SOURCES assets/voicegen/catalogue.cpp)
# The cockpit server's request reader: the first bytes from any program on the machine.
tarvox_fuzz(http_request SOURCES live/http.cpp)
# The description reader draws too; stb is third-party code, its warnings not ours.
find_path(TARVOX_FUZZ_STB stb_truetype.h PATHS /usr/include/stb PATH_SUFFIXES stb)
tarvox_fuzz(description
  SOURCES assets/panelgen/description.cpp assets/panelgen/raster.cpp assets/panelgen/text.cpp
          assets/panelgen/stb.cpp
  FLAGS -w -I${CMAKE_SOURCE_DIR}/assets/panelgen -I${TARVOX_FUZZ_STB})
# The plug-in file's first test and the PE loader's header, sections, relocations and exports:
# pure reading and mapping, so the native build fuzzes what the 32-bit host runs.
tarvox_fuzz(pe_header SOURCES host/pe/image.cpp host/plugin_file.cpp LIBS -ldl)
