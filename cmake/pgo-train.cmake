# The training run of the instrumented program: cmake -DPROGRAM=... -DDATA=... -P pgo-train.cmake
# Counts add up over runs, so the last run's are removed first.
file(REMOVE_RECURSE ${DATA})
execute_process(COMMAND ${PROGRAM} bench 11 RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT out MATCHES "[0-9]+ nodes [0-9]+ nps")
  message(FATAL_ERROR "The instrumented program's benchmark failed (${status}):\n${out}${err}")
endif()
