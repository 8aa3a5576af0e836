# Compile settings shared by every target of the project, and the helper that declares one
# subsystem library. Each subsystem is its own static library that links only the subsystems
# below it, so a wrong-way include shows up as a missing header or symbol at build time.

include(GNUInstallDirs)

add_library(quorin_options INTERFACE)
add_library(Quorin::options ALIAS quorin_options)
target_compile_features(quorin_options INTERFACE cxx_std_20)
target_compile_options(quorin_options INTERFACE
    $<BUILD_INTERFACE:-Wall -Wextra -Werror>)
if(QUORIN_NATIVE)
    target_compile_options(quorin_options INTERFACE $<BUILD_INTERFACE:-march=native>)
endif()

if(QUORIN_SANITIZE STREQUAL "address")
    set(_quorin_san -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
elseif(QUORIN_SANITIZE STREQUAL "thread")
    set(_quorin_san -fsanitize=thread -fno-omit-frame-pointer)
elseif(NOT QUORIN_SANITIZE STREQUAL "")
    message(FATAL_ERROR "QUORIN_SANITIZE must be empty, 'address' or 'thread'")
endif()
if(_quorin_san)
    target_compile_options(quorin_options INTERFACE $<BUILD_INTERFACE:${_quorin_san}>)
    target_link_options(quorin_options INTERFACE $<BUILD_INTERFACE:${_quorin_san}>)
endif()
install(TARGETS quorin_options EXPORT QuorinTargets)

# quorin_add_subsystem(<name> DIRS <dir>... SOURCES <file>... [DEPENDS <target>...]
#                      [PUBLIC_LIBS <lib>...] [PRIVATE_LIBS <lib>...])
# Declares the static library quorin_<name> (alias Quorin::<name>). DIRS are the folders under
# quorin/ whose public headers it owns; they are installed as include/quorin/<dir>/. Backend
# folders (posix/, x11/) stay private to the platform library, and a private/ folder to its
# subsystem.
function(quorin_add_subsystem name)
    cmake_parse_arguments(ARG "" "" "DIRS;SOURCES;DEPENDS;PRIVATE_LIBS;PUBLIC_LIBS" ${ARGN})
    set(target quorin_${name})
    add_library(${target} STATIC ${ARG_SOURCES})
    add_library(Quorin::${name} ALIAS ${target})
    set_target_properties(${target} PROPERTIES
        OUTPUT_NAME quorin_${name}
        POSITION_INDEPENDENT_CODE ON
        EXPORT_NAME ${name})
    target_include_directories(${target} PUBLIC
        $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
        $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
    target_link_libraries(${target} PUBLIC quorin_options ${ARG_DEPENDS} ${ARG_PUBLIC_LIBS}
                                    PRIVATE ${ARG_PRIVATE_LIBS})
    set_property(GLOBAL APPEND PROPERTY QUORIN_SUBSYSTEMS ${target})
    install(TARGETS ${target} EXPORT QuorinTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
    foreach(dir IN LISTS ARG_DIRS)
        install(DIRECTORY ${PROJECT_SOURCE_DIR}/quorin/${dir}/
                DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/quorin/${dir}
                FILES_MATCHING PATTERN "*.h"
                PATTERN "posix" EXCLUDE
                PATTERN "x11" EXCLUDE
                PATTERN "private" EXCLUDE)
    endforeach()
endfunction()

# What a program built against the installed tree must add to its own flags (the sanitizer of
# this build, when there is one).
string(JOIN " " QUORIN_CONSUMER_FLAGS ${_quorin_san})

# A fuzzing build gives every target libFuzzer's coverage instrumentation (the fuzz targets
# themselves add -fsanitize=fuzzer for its driver).
if(QUORIN_FUZZ)
    target_compile_options(quorin_options INTERFACE $<BUILD_INTERFACE:-fsanitize=fuzzer-no-link>)
endif()
