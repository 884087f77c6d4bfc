# Runs the resource generators into a scratch folder and compares every file with the committed one,
# byte for byte. Called by ctest as
#   cmake -DPYTHON=... -DSOURCE_DIR=... -DWORK_DIR=... -P CheckReproducible.cmake
foreach(var PYTHON SOURCE_DIR WORK_DIR)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "CheckReproducible.cmake needs -D${var}=...")
    endif()
endforeach()
if(NOT EXISTS "${PYTHON}")
    message(FATAL_ERROR "${PYTHON} is missing: the generators need Debian's python3 with python3-fonttools")
endif()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/fonts" "${WORK_DIR}/bitmaps" "${WORK_DIR}/illumination")

function(run_generator)
    execute_process(COMMAND "${PYTHON}" ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "generator failed (${result}): ${ARGN}\n${output}${errors}")
    endif()
endfunction()

run_generator("${SOURCE_DIR}/tools/resgen/make_fonts.py" --output "${WORK_DIR}/fonts")
run_generator("${SOURCE_DIR}/tools/resgen/make_bitmaps.py" --avionics "${WORK_DIR}/bitmaps"
    --illumination "${WORK_DIR}/illumination")

set(pairs
    "fonts|avionics/resources/fonts"
    "bitmaps|avionics/resources/bitmaps"
    "illumination|illumination/resources")
set(failures 0)
set(compared 0)
foreach(pair ${pairs})
    string(REPLACE "|" ";" parts "${pair}")
    list(GET parts 0 generated_dir)
    list(GET parts 1 committed_dir)
    file(GLOB generated RELATIVE "${WORK_DIR}/${generated_dir}" "${WORK_DIR}/${generated_dir}/*")
    file(GLOB committed RELATIVE "${SOURCE_DIR}/${committed_dir}"
        "${SOURCE_DIR}/${committed_dir}/*.ttf" "${SOURCE_DIR}/${committed_dir}/*.bmp")
    list(SORT generated)
    list(SORT committed)
    if(NOT generated STREQUAL committed)
        message(SEND_ERROR "${committed_dir}: generated files [${generated}] but committed [${committed}]")
        math(EXPR failures "${failures} + 1")
    endif()
    foreach(name ${generated})
        math(EXPR compared "${compared} + 1")
        execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files
            "${WORK_DIR}/${generated_dir}/${name}" "${SOURCE_DIR}/${committed_dir}/${name}"
            RESULT_VARIABLE different)
        if(different)
            message(SEND_ERROR "${committed_dir}/${name} differs from what the generator makes now; "
                "run tools/resgen/make_fonts.py and make_bitmaps.py and commit the result")
            math(EXPR failures "${failures} + 1")
        endif()
    endforeach()
endforeach()
if(failures GREATER 0)
    message(FATAL_ERROR "${failures} resource file(s) not reproduced")
endif()
message(STATUS "${compared} resource files reproduced byte for byte")
