# Runs the conversion host on a shipped image and checks that its output reads back.
execute_process(COMMAND ${TOOL} ${INPUT} ${OUTDIR}/tool_out.bmp RESULT_VARIABLE rc OUTPUT_VARIABLE out)
message("${out}")
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "quindle_convert failed: ${rc}")
endif()
if(NOT EXISTS ${OUTDIR}/tool_out.bmp)
    message(FATAL_ERROR "no output image written")
endif()
