# Fails unless every file of INPUTS ("|"-separated) is an input of OUTPUT's build step,
# and a signed module's list holds its signature.
string(REPLACE "|" ";" inputs "${INPUTS}")
if(SIGNED AND NOT inputs MATCHES "\\.sig(;|$)")
  message(FATAL_ERROR "the module's files name no signature: ${inputs}")
endif()
file(RELATIVE_PATH output ${BUILD} ${OUTPUT})
execute_process(COMMAND ${NINJA} -C ${BUILD} -t query ${output} OUTPUT_VARIABLE query RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "ninja -t query ${output} failed")
endif()
string(REGEX REPLACE "\n  outputs:.*" "" query "${query}")  # the inputs only
foreach(input IN LISTS inputs)
  file(RELATIVE_PATH relative ${BUILD} ${input})
  string(FIND "${query}" "\n    ${relative}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${relative} is no input of ${output}:\n${query}")
  endif()
endforeach()
