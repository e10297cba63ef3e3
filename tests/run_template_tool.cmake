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

# A write that cannot finish (a file size limit stands for a full disk here) fails, and leaves the file
# that was there as it was and nothing beside it.
set(KEPT ${OUTDIR}/kept)
file(REMOVE_RECURSE ${KEPT})
file(MAKE_DIRECTORY ${KEPT})
file(WRITE ${KEPT}/sample.dat "the templates as they were")
execute_process(COMMAND sh -c "trap '' XFSZ; ulimit -f 1; exec \"$0\" \"$1\" \"$2\"" ${TOOL} ${INPUT}
                ${KEPT}/sample.dat RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
if(rc EQUAL 0)
    message(FATAL_ERROR "a write that could not finish was reported as done")
endif()
file(READ ${KEPT}/sample.dat kept)
file(GLOB left RELATIVE ${KEPT} ${KEPT}/* ${KEPT}/.*)
if(NOT kept STREQUAL "the templates as they were" OR NOT left STREQUAL "sample.dat")
    message(FATAL_ERROR "a failed write changed the folder: '${kept}', files: ${left}")
endif()
