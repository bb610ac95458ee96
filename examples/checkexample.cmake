# Fails when examples/example.mid is not what makeexample writes.
# EMULATOR runs the program in a cross build (wine for the Windows build);
# it is empty otherwise.
execute_process(COMMAND ${EMULATOR} ${MAKEEXAMPLE} ${FRESH} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "makeexample failed (${status})")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${FRESH} ${COMMITTED} RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  message(FATAL_ERROR "${COMMITTED} differs from what makeexample writes; "
                      "build the target regenerate-example and commit the new file")
endif()
