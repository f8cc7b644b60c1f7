# A short fuzzing run of one harness (`cmake -P`, from CTest): FUZZER from the
# committed corpus CORPUS on, for RUNS inputs with a fixed seed. The inputs
# the fuzzer adds go to FOUND, emptied first so that every run starts from the
# corpus alone; a crash, a sanitizer report or a leak is written to ARTIFACTS
# and fails the run.
foreach(var FUZZER CORPUS RUNS FOUND ARTIFACTS)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "run_fuzzer.cmake needs -D${var}=...")
  endif()
endforeach()
file(REMOVE_RECURSE ${FOUND})
file(MAKE_DIRECTORY ${FOUND} ${ARTIFACTS})
get_filename_component(name ${FUZZER} NAME)
execute_process(COMMAND ${FUZZER} -runs=${RUNS} -seed=1 -timeout=60 -print_final_stats=1
                        -artifact_prefix=${ARTIFACTS}/${name}- ${FOUND} ${CORPUS}
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${name} failed (${result}); its input is in ${ARTIFACTS}")
endif()
