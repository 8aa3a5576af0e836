# The Wayland protocols only the tests speak: wlroots' virtual pointer and virtual keyboard
# (real input into a private sway) and input method v2 (a stand-in input method). No binary
# Debian package carries their XML; Debian's wlroots source package does. Its upstream
# tarball is fetched into the build folder with `apt-get source --download-only` through an
# apt configuration of the build's own (the Debian mirrors this machine's apt sources name, as
# deb-src entries; the system's sources and lists are left alone), and wayland-scanner makes
# the client code. Without them the tests that need them skip, saying why.
#
# Gives QUORIN_WAYLAND_TEST_PROTOCOLS (TRUE or FALSE), QUORIN_WAYLAND_TEST_PROTOCOLS_REASON,
# and, when TRUE, the target quorin_wayland_test_protocols (the generated code, its headers on
# the include path, linked with wayland-client).

option(QUORIN_FETCH_WLROOTS_PROTOCOLS
       "Fetch wlroots' test protocols (virtual input, input method) from Debian's sources" ON)

set(QUORIN_WAYLAND_TEST_PROTOCOLS FALSE)
set(_quorin_wlr_root "${CMAKE_BINARY_DIR}/_deps/wlroots-protocols")
set(_quorin_wlr_names wlr-virtual-pointer-unstable-v1 virtual-keyboard-unstable-v1
    input-method-unstable-v2)

function(_quorin_fetch_wlroots_protocols root result)
    set(${result} "" PARENT_SCOPE)
    find_program(QUORIN_APT_GET apt-get)
    if(NOT QUORIN_APT_GET)
        set(${result} "apt-get is missing" PARENT_SCOPE)
        return()
    endif()
    # The host's Debian entries, as source entries, in a sources folder of the build's own.
    set(apt "${root}/apt")
    file(REMOVE_RECURSE "${apt}")
    file(MAKE_DIRECTORY "${apt}/sources.list.d" "${apt}/lists/partial" "${apt}/cache/archives/partial")
    set(entries 0)
    file(GLOB deb822 /etc/apt/sources.list.d/*.sources)
    foreach(file IN LISTS deb822)
        file(READ "${file}" text)
        string(REGEX REPLACE "(^|\n)[Tt]ypes:[^\n]*" "\\1Types: deb-src" text "${text}")
        get_filename_component(name "${file}" NAME)
        file(WRITE "${apt}/sources.list.d/${name}" "${text}")
        math(EXPR entries "${entries} + 1")
    endforeach()
    set(lines "")
    file(GLOB one_line /etc/apt/sources.list /etc/apt/sources.list.d/*.list)
    foreach(file IN LISTS one_line)
        file(STRINGS "${file}" found REGEX "^[ \t]*deb[ \t]")
        foreach(line IN LISTS found)
            string(REGEX REPLACE "^[ \t]*deb[ \t]" "deb-src " line "${line}")
            string(APPEND lines "${line}\n")
            math(EXPR entries "${entries} + 1")
        endforeach()
    endforeach()
    if(entries EQUAL 0)
        set(${result} "no Debian entries in /etc/apt/sources.list or sources.list.d" PARENT_SCOPE)
        return()
    endif()
    file(WRITE "${apt}/sources.list" "${lines}")
    set(options -q -o "Dir::Etc::SourceList=${apt}/sources.list"
        -o "Dir::Etc::SourceParts=${apt}/sources.list.d" -o "Dir::State::Lists=${apt}/lists"
        -o "Dir::Cache=${apt}/cache" -o "Dir::State::status=/var/lib/dpkg/status"
        -o Debug::NoLocking=1 -o APT::Sandbox::User=root)
    execute_process(COMMAND "${QUORIN_APT_GET}" ${options} update
                    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 300)
    if(NOT status EQUAL 0)
        set(${result} "apt-get update of the source entries failed: ${err}" PARENT_SCOPE)
        return()
    endif()
    file(MAKE_DIRECTORY "${root}/download")
    execute_process(COMMAND "${QUORIN_APT_GET}" ${options} source --download-only wlroots
                    WORKING_DIRECTORY "${root}/download"
                    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 300)
    file(GLOB tarball "${root}/download/wlroots_*.orig.tar.*")
    if(NOT status EQUAL 0 OR NOT tarball)
        set(${result} "apt-get source wlroots failed: ${err}" PARENT_SCOPE)
        return()
    endif()
    list(GET tarball 0 tarball)
    set(patterns "")
    foreach(name IN LISTS _quorin_wlr_names)
        list(APPEND patterns "*/protocol/${name}.xml")
    endforeach()
    file(ARCHIVE_EXTRACT INPUT "${tarball}" DESTINATION "${root}/extract" PATTERNS ${patterns})
    file(MAKE_DIRECTORY "${root}/xml")
    foreach(name IN LISTS _quorin_wlr_names)
        file(GLOB xml "${root}/extract/*/protocol/${name}.xml")
        if(NOT xml)
            set(${result} "${tarball} has no protocol/${name}.xml" PARENT_SCOPE)
            return()
        endif()
        file(COPY_FILE "${xml}" "${root}/xml/${name}.xml")
    endforeach()
    get_filename_component(source "${tarball}" NAME)
    file(WRITE "${root}/xml/SOURCE" "${source}\n")
    # Only the three protocol files are kept.
    file(REMOVE_RECURSE "${root}/download" "${root}/extract" "${apt}")
endfunction()

find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
    pkg_check_modules(QUORIN_TEST_WAYLAND_CLIENT QUIET IMPORTED_TARGET wayland-client)
endif()
find_program(QUORIN_WAYLAND_SCANNER wayland-scanner)
set(_quorin_wlr_have TRUE)
foreach(name IN LISTS _quorin_wlr_names)
    if(NOT EXISTS "${_quorin_wlr_root}/xml/${name}.xml")
        set(_quorin_wlr_have FALSE)
    endif()
endforeach()

if(NOT QUORIN_TEST_WAYLAND_CLIENT_FOUND OR NOT QUORIN_WAYLAND_SCANNER)
    set(QUORIN_WAYLAND_TEST_PROTOCOLS_REASON
        "wayland-client or wayland-scanner is missing (libwayland-dev, libwayland-bin)")
elseif(NOT _quorin_wlr_have AND NOT QUORIN_FETCH_WLROOTS_PROTOCOLS)
    set(QUORIN_WAYLAND_TEST_PROTOCOLS_REASON "QUORIN_FETCH_WLROOTS_PROTOCOLS is OFF")
else()
    if(NOT _quorin_wlr_have)
        message(STATUS "Fetching wlroots' test protocols from Debian's wlroots source package")
        _quorin_fetch_wlroots_protocols("${_quorin_wlr_root}" _quorin_wlr_failure)
    endif()
    if(_quorin_wlr_failure)
        string(STRIP "${_quorin_wlr_failure}" _quorin_wlr_failure)
        set(QUORIN_WAYLAND_TEST_PROTOCOLS_REASON
            "wlroots' test protocols could not be fetched (${_quorin_wlr_failure})")
    else()
        set(QUORIN_WAYLAND_TEST_PROTOCOLS TRUE)
    endif()
endif()

if(NOT QUORIN_WAYLAND_TEST_PROTOCOLS)
    message(STATUS "The Wayland input tests will skip: ${QUORIN_WAYLAND_TEST_PROTOCOLS_REASON}")
    return()
endif()

set(_quorin_wlr_generated "${_quorin_wlr_root}/generated")
file(MAKE_DIRECTORY "${_quorin_wlr_generated}")
set(_quorin_wlr_sources "")
foreach(name IN LISTS _quorin_wlr_names)
    set(xml "${_quorin_wlr_root}/xml/${name}.xml")
    add_custom_command(
        OUTPUT "${_quorin_wlr_generated}/${name}-client-protocol.h"
               "${_quorin_wlr_generated}/${name}-protocol.c"
        COMMAND "${QUORIN_WAYLAND_SCANNER}" client-header "${xml}"
                "${_quorin_wlr_generated}/${name}-client-protocol.h"
        COMMAND "${QUORIN_WAYLAND_SCANNER}" private-code "${xml}"
                "${_quorin_wlr_generated}/${name}-protocol.c"
        DEPENDS "${xml}" VERBATIM)
    list(APPEND _quorin_wlr_sources "${_quorin_wlr_generated}/${name}-client-protocol.h"
         "${_quorin_wlr_generated}/${name}-protocol.c")
endforeach()
add_library(quorin_wayland_test_protocols STATIC ${_quorin_wlr_sources})
set_target_properties(quorin_wayland_test_protocols PROPERTIES LINKER_LANGUAGE C)
target_include_directories(quorin_wayland_test_protocols SYSTEM PUBLIC "${_quorin_wlr_generated}")
target_link_libraries(quorin_wayland_test_protocols PUBLIC PkgConfig::QUORIN_TEST_WAYLAND_CLIENT)

# The tests' probe client of their own (tests/wayland/): an xdg-shell top-level with text input,
# to show the devices and the input method reach a client whatever the framework does. Kept
# apart from the rest, so no binary that links the framework's own xdg-shell code has two.
if(PkgConfig_FOUND)
    pkg_get_variable(_quorin_wp_data wayland-protocols pkgdatadir)
endif()
set(_quorin_probe_xml "")
foreach(xml IN ITEMS stable/xdg-shell/xdg-shell.xml unstable/text-input/text-input-unstable-v3.xml)
    if(_quorin_wp_data AND EXISTS "${_quorin_wp_data}/${xml}")
        list(APPEND _quorin_probe_xml "${_quorin_wp_data}/${xml}")
    endif()
endforeach()
list(LENGTH _quorin_probe_xml _quorin_probe_count)
if(_quorin_probe_count EQUAL 2)
    set(_quorin_probe_sources "")
    foreach(xml IN LISTS _quorin_probe_xml)
        get_filename_component(name "${xml}" NAME_WE)
        add_custom_command(
            OUTPUT "${_quorin_wlr_generated}/${name}-client-protocol.h"
                   "${_quorin_wlr_generated}/${name}-protocol.c"
            COMMAND "${QUORIN_WAYLAND_SCANNER}" client-header "${xml}"
                    "${_quorin_wlr_generated}/${name}-client-protocol.h"
            COMMAND "${QUORIN_WAYLAND_SCANNER}" private-code "${xml}"
                    "${_quorin_wlr_generated}/${name}-protocol.c"
            DEPENDS "${xml}" VERBATIM)
        list(APPEND _quorin_probe_sources "${_quorin_wlr_generated}/${name}-client-protocol.h"
             "${_quorin_wlr_generated}/${name}-protocol.c")
    endforeach()
    add_library(quorin_wayland_probe_protocols STATIC ${_quorin_probe_sources})
    target_include_directories(quorin_wayland_probe_protocols SYSTEM PUBLIC
                               "${_quorin_wlr_generated}")
    target_link_libraries(quorin_wayland_probe_protocols PUBLIC
                          PkgConfig::QUORIN_TEST_WAYLAND_CLIENT)
endif()
