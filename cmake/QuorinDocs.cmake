# The API reference and the code of the getting-started page.
#
# QUORIN_BUILD_DOCS=ON builds the HTML reference with Doxygen (target quorin_docs, part of the
# default build) from the same docs/Doxyfile as tools/docs, into <build>/docs/html, and
# installs it into share/doc/quorin/html as the install component "doc". It needs Doxygen and
# Python 3 (the comment filter tools/doc-filter).
#
# With the tests, the code blocks of docs/getting-started.md are put together and built as the
# program docs_getting_started, so the page cannot drift from the headers (the filter's own
# test is in tests/docs/).

option(QUORIN_BUILD_DOCS "Build the HTML reference with Doxygen and install it (component doc)" OFF)

if(QUORIN_BUILD_DOCS)
    find_package(Doxygen)
    find_package(Python3 COMPONENTS Interpreter)
    if(NOT DOXYGEN_EXECUTABLE OR NOT Python3_Interpreter_FOUND)
        message(FATAL_ERROR "QUORIN_BUILD_DOCS needs doxygen and python3 (Debian: doxygen python3)")
    endif()
    set(quorin_docs_dir ${PROJECT_BINARY_DIR}/docs)
    # The project's settings with the output moved into the build folder. Doxygen runs in the
    # source folder, where the settings' relative paths point.
    file(WRITE ${quorin_docs_dir}/Doxyfile.in
         "@INCLUDE = ${PROJECT_SOURCE_DIR}/docs/Doxyfile\n"
         "OUTPUT_DIRECTORY = ${quorin_docs_dir}\n"
         "WARN_LOGFILE = ${quorin_docs_dir}/warnings.txt\n"
         "GENERATE_XML = NO\n")
    configure_file(${quorin_docs_dir}/Doxyfile.in ${quorin_docs_dir}/Doxyfile COPYONLY)
    file(GLOB_RECURSE quorin_docs_inputs CONFIGURE_DEPENDS
         ${PROJECT_SOURCE_DIR}/quorin/*.h ${PROJECT_SOURCE_DIR}/quorin/*.h.in
         ${PROJECT_SOURCE_DIR}/docs/*.md)
    add_custom_command(
        OUTPUT ${quorin_docs_dir}/html/index.html
        COMMAND ${CMAKE_COMMAND} -E rm -rf ${quorin_docs_dir}/html
        COMMAND ${DOXYGEN_EXECUTABLE} ${quorin_docs_dir}/Doxyfile
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
        DEPENDS ${quorin_docs_inputs} ${PROJECT_SOURCE_DIR}/docs/Doxyfile
                ${PROJECT_SOURCE_DIR}/tools/doc-filter ${quorin_docs_dir}/Doxyfile
        COMMENT "Building the HTML reference with Doxygen"
        VERBATIM)
    add_custom_target(quorin_docs ALL DEPENDS ${quorin_docs_dir}/html/index.html)
    if(QUORIN_INSTALL)
        install(DIRECTORY ${quorin_docs_dir}/html/
                DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/quorin/html
                COMPONENT doc)
        set_property(GLOBAL APPEND PROPERTY QUORIN_PACKAGE_COMPONENTS doc)
    endif()
endif()

if(QUORIN_BUILD_TESTS)
    set(quorin_page ${PROJECT_SOURCE_DIR}/docs/getting-started.md)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${quorin_page})
    file(READ ${quorin_page} quorin_page_text)
    # Semicolons and brackets would split or join the list entries: out of the way meanwhile.
    string(REPLACE ";" "<semicolon>" quorin_page_text "${quorin_page_text}")
    string(REPLACE "[" "<open>" quorin_page_text "${quorin_page_text}")
    string(REPLACE "]" "<close>" quorin_page_text "${quorin_page_text}")
    string(REGEX MATCHALL "```cpp\n[^`]*```" quorin_page_blocks "${quorin_page_text}")
    if(NOT quorin_page_blocks)
        message(FATAL_ERROR "docs/getting-started.md: no code blocks (or a backquote inside one)")
    endif()
    set(quorin_page_code "// Made from docs/getting-started.md by cmake/QuorinDocs.cmake.\n")
    foreach(block IN LISTS quorin_page_blocks)
        string(REGEX REPLACE "^```cpp\n" "" block "${block}")
        string(REGEX REPLACE "```$" "" block "${block}")
        string(REPLACE "<semicolon>" ";" block "${block}")
        string(REPLACE "<open>" "[" block "${block}")
        string(REPLACE "<close>" "]" block "${block}")
        string(APPEND quorin_page_code "${block}")
    endforeach()
    file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/docs/getting_started.cpp
         CONTENT "${quorin_page_code}" @ONLY)
    add_executable(docs_getting_started ${PROJECT_BINARY_DIR}/docs/getting_started.cpp)
    target_link_libraries(docs_getting_started PRIVATE Quorin::gui3d quorin_options)
endif()
