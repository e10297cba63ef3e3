# Runs the template converter on a description, then dumps the written file: both must succeed, and the
# dump must name every state of the description.
file(MAKE_DIRECTORY ${OUTDIR})
execute_process(COMMAND ${TOOL} ${INPUT} ${OUTDIR}/sample.dat RESULT_VARIABLE rc OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
message("${out}${err}")
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "quindle_template failed: ${rc}")
endif()
execute_process(COMMAND ${TOOL} --dump ${OUTDIR}/sample.dat RESULT_VARIABLE rc OUTPUT_VARIABLE dump
                ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "quindle_template --dump failed: ${rc} ${err}")
endif()
foreach(want "state \"Ohio\"" "template \"DL 2010 Back\"" "field \"IdNumber\"" "version 1, 4, 0, 2")
    string(FIND "${dump}" "${want}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "the dump lacks ${want}:\n${dump}")
    endif()
endforeach()
