# The framework as a subproject, built shared: a parent project adds the source tree with
# add_subdirectory(), builds and runs its program from the build tree (found through the
# build RPATH), installs, moves the installed tree elsewhere and builds the examples and a
# pkg-config program against it there.
set(build ${BINARY}/parent-build)
set(first ${BINARY}/shared-prefix)
set(moved ${BINARY}/shared-moved)
file(REMOVE_RECURSE ${build} ${first} ${moved})
function(run what)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result)
    if(result)
        message(FATAL_ERROR "${what} failed: ${result}")
    endif()
endfunction()
run("configuring the parent" ${CMAKE_COMMAND} -S ${PARENT} -B ${build} -G ${GENERATOR}
    -DQUORIN_SOURCE=${TREE} -DBUILD_SHARED_LIBS=ON -DQUORIN_INSTALL=ON
    -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_C_COMPILER=${CC}
    "-DCMAKE_CXX_FLAGS=${FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${FLAGS}" "-DCMAKE_SHARED_LINKER_FLAGS=${FLAGS}")
run("building the parent" ${CMAKE_COMMAND} --build ${build})
file(GLOB libraries ${build}/quorin/quorin/libquorin_core.so.*)
if(NOT libraries)
    message(FATAL_ERROR "BUILD_SHARED_LIBS=ON gave no versioned libquorin_core.so")
endif()
run("the parent's program" ${build}/parent)
run("installing" ${CMAKE_COMMAND} --install ${build} --prefix ${first})
file(RENAME ${first} ${moved})
run("the examples against the moved shared install" ${CMAKE_COMMAND} -DPREFIX=${moved}
    -DSOURCE=${EXAMPLES} -DBINARY=${BINARY}/shared-examples -DGENERATOR=${GENERATOR}
    -DCXX=${CXX} -DFLAGS=${FLAGS} -DDISPLAY_RUNNER=${DISPLAY_RUNNER} -P ${CONSUME})
run("pkg-config against the moved shared install" sh ${PKGCONFIG} ${moved}
    ${EXAMPLES}/loopers.cpp ${BINARY}/shared-pc-loopers ${CXX} "${FLAGS}")
# A program that calls OpenGL itself links with pkg-config's flags alone: the public headers
# hand OpenGL to programs, so a shared install requires it publicly.
run("an OpenGL program with pkg-config against the moved shared install" sh ${PKGCONFIG} ${moved}
    ${GL_CONSUMER} ${BINARY}/shared-pc-gl ${CXX} "${FLAGS}")
