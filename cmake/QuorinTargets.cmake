# Compile settings shared by the project's own targets, and the helper that declares one
# subsystem library. Each subsystem is its own library (static or shared, after
# BUILD_SHARED_LIBS) that links only the subsystems below it. Linking alone does not stop a
# wrong-way include (every library sees the whole source tree as its include path): the
# hygiene test tests/hygiene/check_layers.cmake checks each include against the layer table
# this file records.

include(GNUInstallDirs)

# The project's own flags: the language level, the warnings (errors with QUORIN_WERROR), the
# sanitizer and the CPU choice. Only the project's targets link it, privately, so a program
# that builds on the framework (installed or through add_subdirectory) keeps its own flags.
add_library(quorin_options INTERFACE)
target_compile_features(quorin_options INTERFACE cxx_std_20)
target_compile_options(quorin_options INTERFACE -Wall -Wextra $<$<BOOL:${QUORIN_WERROR}>:-Werror>)
if(QUORIN_NATIVE)
    target_compile_options(quorin_options INTERFACE -march=native)
endif()

if(QUORIN_SANITIZE STREQUAL "address")
    set(_quorin_san -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
elseif(QUORIN_SANITIZE STREQUAL "thread")
    set(_quorin_san -fsanitize=thread -fno-omit-frame-pointer)
elseif(NOT QUORIN_SANITIZE STREQUAL "")
    message(FATAL_ERROR "QUORIN_SANITIZE must be empty, 'address' or 'thread'")
endif()
if(_quorin_san)
    target_compile_options(quorin_options INTERFACE ${_quorin_san})
    target_link_options(quorin_options INTERFACE ${_quorin_san})
endif()

# Shared libraries find each other beside themselves once installed, wherever the tree is
# moved; the build tree keeps CMake's absolute build RPATH.
set(QUORIN_LIBRARY_RPATH "$ORIGIN")

# quorin_add_subsystem(<name> DIRS <dir>... SOURCES <file>... [DEPENDS <target>...]
#                      [PUBLIC_LIBS <lib>...] [PRIVATE_LIBS <lib>...])
# Declares the library quorin_<name> (alias Quorin::<name>, the package's component <name>).
# DIRS are the folders under quorin/ whose public headers it owns, listed bottom-up: a folder
# may include the folders before it in the list and those of the DEPENDS, transitively.
# They are installed as include/quorin/<dir>/. The backend folders (posix/, x11/, egl/,
# win32/) stay private to the platform library on every platform: no public header includes
# them.
# A shared library is the runtime component (its versioned files) and the rest is devel, so
# the Debian packages split as Debian's own libraries do.
function(quorin_add_subsystem name)
    cmake_parse_arguments(ARG "" "" "DIRS;SOURCES;DEPENDS;PRIVATE_LIBS;PUBLIC_LIBS" ${ARGN})
    set(target quorin_${name})
    add_library(${target} ${ARG_SOURCES})
    add_library(Quorin::${name} ALIAS ${target})
    set_target_properties(${target} PROPERTIES
        OUTPUT_NAME quorin_${name}
        POSITION_INDEPENDENT_CODE ON
        VERSION ${PROJECT_VERSION}
        SOVERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}
        INSTALL_RPATH "${QUORIN_LIBRARY_RPATH}"
        EXPORT_NAME ${name})
    # Hidden symbols: a library exports what quorin/Export.h marks (its public classes and
    # functions), not the backends and helpers inside it. Windows DLLs export by their own rule.
    if(NOT WIN32)
        set_target_properties(${target} PROPERTIES
            CXX_VISIBILITY_PRESET hidden
            VISIBILITY_INLINES_HIDDEN ON)
    endif()
    target_compile_features(${target} PUBLIC cxx_std_20)
    target_include_directories(${target} PUBLIC
        $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
        $<BUILD_INTERFACE:${PROJECT_BINARY_DIR}/include>
        $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
    target_link_libraries(${target} PUBLIC ${ARG_DEPENDS} ${ARG_PUBLIC_LIBS}
                                    PRIVATE $<BUILD_INTERFACE:quorin_options> ${ARG_PRIVATE_LIBS})
    set_property(GLOBAL APPEND PROPERTY QUORIN_SUBSYSTEMS ${target})
    # The layer table: each folder's library and place, each library's direct dependencies.
    list(JOIN ARG_DEPENDS " " deps)
    set_property(GLOBAL APPEND PROPERTY QUORIN_LAYER_TABLE "library ${name} ${deps}")
    foreach(dir IN LISTS ARG_DIRS)
        set_property(GLOBAL APPEND PROPERTY QUORIN_LAYER_TABLE "folder ${dir} ${name}")
    endforeach()
    if(QUORIN_INSTALL)
        install(TARGETS ${target} EXPORT QuorinTargets
            ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT devel
            LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime
                NAMELINK_COMPONENT devel
            RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
        foreach(dir IN LISTS ARG_DIRS)
            install(DIRECTORY ${PROJECT_SOURCE_DIR}/quorin/${dir}/
                    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/quorin/${dir}
                    COMPONENT devel
                    FILES_MATCHING PATTERN "*.h"
                    PATTERN "posix" EXCLUDE
                    PATTERN "x11" EXCLUDE
                    PATTERN "egl" EXCLUDE
                    PATTERN "win32" EXCLUDE
                    PATTERN "private" EXCLUDE)
        endforeach()
    endif()
endfunction()

# quorin_system_dependency(FIND <find_dependency arguments>... PC <module>... DEB <package>...
#                          [PUBLIC])
# Records a system library a subsystem links, for the three ways the installed tree is found
# again: the find_dependency() line of the CMake package, the pkg-config modules of quorin.pc
# and the Debian -dev packages libquorin-dev depends on (those that give what the first two
# look for). PUBLIC marks a library the public headers hand to programs (OpenGL's headers):
# a shared install still names it in quorin.pc's Requires, so a program that calls it links.
function(quorin_system_dependency)
    cmake_parse_arguments(ARG "PUBLIC" "" "FIND;PC;DEB" ${ARGN})
    list(JOIN ARG_FIND " " find)
    set_property(GLOBAL APPEND PROPERTY QUORIN_CONFIG_DEPENDENCIES "find_dependency(${find})")
    if(ARG_PUBLIC)
        set_property(GLOBAL APPEND PROPERTY QUORIN_PC_REQUIRES_PUBLIC ${ARG_PC})
    else()
        set_property(GLOBAL APPEND PROPERTY QUORIN_PC_REQUIRES_PRIVATE ${ARG_PC})
    endif()
    set_property(GLOBAL APPEND PROPERTY QUORIN_DEB_DEV_DEPENDS ${ARG_DEB})
endfunction()

# quorin_layer_exception(<folder or file> <folder>)
# Names one deliberate include against the layer order in the layer table.
function(quorin_layer_exception from to)
    set_property(GLOBAL APPEND PROPERTY QUORIN_LAYER_TABLE "exception ${from} ${to}")
endfunction()

# Writes the layer table where the hygiene test reads it.
function(quorin_write_layer_table file)
    get_property(table GLOBAL PROPERTY QUORIN_LAYER_TABLE)
    list(JOIN table "\n" table)
    file(WRITE ${file} "${table}\n")
endfunction()

# What a program built against the installed tree must add to its own flags (the sanitizer of
# this build, when there is one).
string(JOIN " " QUORIN_CONSUMER_FLAGS ${_quorin_san})

# A fuzzing build gives every target libFuzzer's coverage instrumentation (the fuzz targets
# themselves add -fsanitize=fuzzer for its driver).
if(QUORIN_FUZZ)
    target_compile_options(quorin_options INTERFACE -fsanitize=fuzzer-no-link)
endif()
