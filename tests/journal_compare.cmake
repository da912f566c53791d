# Flies one scenario (or the built-in flight, with SCENARIO empty) on two folders of plug-ins
# and checks that both flights pass and leave the same journal.
#   cmake -DTARVOX=bin/tarvox -DSCENARIO=file.scn -DELF_DIR=gauges -DPE_DIR=windows/gauges
#         -DOUT=out/dir -P journal_compare.cmake
foreach(v TARVOX ELF_DIR PE_DIR OUT)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "${v} is not given")
  endif()
endforeach()
file(MAKE_DIRECTORY ${OUT})
set(flights "")
foreach(kind elf pe)
  if(kind STREQUAL elf)
    set(dir ${ELF_DIR})
  else()
    set(dir ${PE_DIR})
  endif()
  if(NOT EXISTS ${dir})
    message(FATAL_ERROR "no plug-ins at ${dir}")
  endif()
  file(REMOVE ${OUT}/${kind}.jsonl)
  execute_process(COMMAND ${TARVOX} fly ${SCENARIO} --quiet --no-progress --gauges ${dir}
      --journal ${OUT}/${kind}.jsonl
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the flight on ${dir} failed (${rc}):\n${out}\n${err}")
  endif()
  message("${kind}: ${out}")
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/elf.jsonl ${OUT}/pe.jsonl
  RESULT_VARIABLE same)
if(NOT same EQUAL 0)
  execute_process(COMMAND diff ${OUT}/elf.jsonl ${OUT}/pe.jsonl OUTPUT_VARIABLE d)
  string(SUBSTRING "${d}" 0 4000 d)
  message(FATAL_ERROR "the journals differ (ELF32 <, Windows >):\n${d}")
endif()
file(STRINGS ${OUT}/elf.jsonl lines)
list(LENGTH lines n)
message("the same journal of ${n} lines on both")
