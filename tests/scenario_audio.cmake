# Flies a scenario with --audio and checks the sound file against the flight: it lasts exactly
# as long (1225 samples a tick at 22050 Hz), is silent before the first voice and holds the
# voice where the timeline has it.
#   cmake -DTARVOX=bin/tarvox -DSCENARIO=oxygen_test.scn -DOUT=out.wav
#         -DSILENT=0,0.9 -DVOICE=1.0,2.0 -P scenario_audio.cmake
# SILENT and VOICE are start,length in seconds.
foreach(v TARVOX SCENARIO OUT SILENT VOICE)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "${v} is not given")
  endif()
endforeach()
find_program(SOX sox REQUIRED)
find_program(SOXI soxi REQUIRED)

file(REMOVE ${OUT})
execute_process(COMMAND ${TARVOX} fly ${SCENARIO} --quiet --no-progress --audio ${OUT}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "tarvox fly failed (${rc}):\n${out}\n${err}")
endif()
message("${out}")
if(NOT out MATCHES "flight ended at [^ ]+ \\(([0-9]+) cycles")
  message(FATAL_ERROR "no summary line in:\n${out}")
endif()
math(EXPR want "${CMAKE_MATCH_1} * 1225")
if(NOT out MATCHES "sim root [^\n]*voice pack")
  message(FATAL_ERROR "the flight did not use the build's voice pack")
endif()

execute_process(COMMAND ${SOXI} -s ${OUT} OUTPUT_VARIABLE samples OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT samples EQUAL want)
  message(FATAL_ERROR "${OUT} has ${samples} samples, the flight ${want}")
endif()

function(stat range field var)
  string(REPLACE "," ";" r "${range}")
  execute_process(COMMAND ${SOX} ${OUT} -n trim ${r} stat ERROR_VARIABLE s OUTPUT_VARIABLE ignored)
  if(NOT s MATCHES "${field}[ ]+amplitude:[ ]+([-0-9.e]+)")
    message(FATAL_ERROR "sox stat gave no ${field} amplitude for ${range}:\n${s}")
  endif()
  set(${var} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()
stat(${SILENT} Maximum quiet)
stat(${VOICE} RMS heard)
if(NOT quiet EQUAL 0)
  message(FATAL_ERROR "sound where no voice plays (${SILENT} s): peak ${quiet}")
endif()
if(heard LESS 0.02)
  message(FATAL_ERROR "no voice where one plays (${VOICE} s): RMS ${heard}")
endif()
message("${OUT}: ${samples} samples; silent peak ${quiet}, voice RMS ${heard}")
