# Writes the bash completion the tool prints into a file.
#   cmake -DTOOL=path/to/pc98gfx -DOUT=file -P completion.cmake
execute_process(COMMAND ${TOOL} completion OUTPUT_FILE ${OUT}.tmp RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${TOOL} completion failed: ${rc}")
endif()
file(RENAME ${OUT}.tmp ${OUT})
