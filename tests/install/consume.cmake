# Builds the examples against the installed prefix PREFIX as a user would (in BINARY), then
# runs each with --check: the loopers as they are, the window programs on a private X server
# (DISPLAY_RUNNER). FLAGS are what the installed build needs added (its sanitizer).
file(REMOVE_RECURSE ${BINARY})
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -G ${GENERATOR}
        -DCMAKE_PREFIX_PATH=${PREFIX} -DCMAKE_CXX_COMPILER=${CXX}
        "-DCMAKE_CXX_FLAGS=${FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${FLAGS}"
    RESULT_VARIABLE result)
if(result)
    message(FATAL_ERROR "configuring the examples against ${PREFIX} failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY} RESULT_VARIABLE result)
if(result)
    message(FATAL_ERROR "building the examples failed")
endif()
foreach(program loopers opengl_window interface core_profile)
    set(runner "")
    if(NOT program STREQUAL "loopers")
        set(runner ${DISPLAY_RUNNER})
    endif()
    execute_process(COMMAND ${runner} ${BINARY}/${program} --check
        TIMEOUT 120 RESULT_VARIABLE result)
    if(result)
        message(FATAL_ERROR "example ${program} --check failed: ${result}")
    endif()
endforeach()
