# Checks every include of the framework, the samples, the examples, the tests and the
# benchmarks against the layer table that quorin_add_subsystem() records (TABLE, written at
# configure time). A quoted include is resolved as the compiler resolves it: beside the
# including file first, then from the top of the tree (the one include folder of the tree), so
# "../gui/Window.h" is checked as the file it names. Then:
#   - a file in quorin/<folder>/ includes quorin/<other>/... only when <other> is its own
#     folder, a folder listed before it in its library, or a folder of a library below its
#     own, or when the table names the pair as an exception;
#   - the folders inside a layer's folder (the backends quorin/platform/posix/, x11/, win32/,
#     quorin/freetype/private/) are included only from that layer's folder and from its tests
#     (tests/<folder>/), and from the files named in private_users below;
#   - quorin/ includes nothing of samples/, examples/, tests/ or bench/; the samples nothing of
#     the tests or the benchmarks; the examples only their own files and the installed headers,
#     by their installed path;
#   - headers of a window system or an operating system only in quorin/platform/; FreeType's
#     and fontconfig's only in quorin/freetype/, in its sources and private/, never in a public
#     header. The tests and the benchmarks may include them: they probe the real system.
# Run: cmake -DSOURCE=<tree> -DTABLE=<build>/quorin_layers.txt -P check_layers.cmake
cmake_minimum_required(VERSION 3.25)
file(STRINGS ${TABLE} rows)
set(libraries "")
foreach(row IN LISTS rows)
    string(REPLACE " " ";" row "${row}")
    list(POP_FRONT row kind)
    if(kind STREQUAL "library")
        list(POP_FRONT row name)
        list(TRANSFORM row REPLACE "^quorin_" "")
        set(deps_${name} ${row})
        list(APPEND libraries ${name})
    elseif(kind STREQUAL "folder")
        list(GET row 0 folder)
        list(GET row 1 name)
        set(library_of_${folder} ${name})
        list(APPEND folders_${name} ${folder})
    elseif(kind STREQUAL "exception")
        list(GET row 0 from)
        list(GET row 1 to)
        list(APPEND exceptions "${from}>${to}")
    endif()
endforeach()

# The libraries below each library, transitively (the table lists them bottom-up).
foreach(name IN LISTS libraries)
    set(below_${name} "")
    foreach(dep IN LISTS deps_${name})
        list(APPEND below_${name} ${dep} ${below_${dep}})
    endforeach()
    list(REMOVE_DUPLICATES below_${name})
endforeach()

# May a file in <folder> (path <stem> under quorin/, without extension) include <target>?
function(allowed folder stem target out)
    set(${out} TRUE PARENT_SCOPE)
    if(target STREQUAL folder OR "${folder}>${target}" IN_LIST exceptions
       OR "${stem}>${target}" IN_LIST exceptions)
        return()
    endif()
    set(library ${library_of_${folder}})
    set(target_library ${library_of_${target}})
    if(target_library AND target_library IN_LIST below_${library})
        return()
    endif()
    if(target_library STREQUAL library)
        list(FIND folders_${library} ${folder} mine)
        list(FIND folders_${library} ${target} theirs)
        if(theirs LESS mine)
            return()
        endif()
    endif()
    set(${out} FALSE PARENT_SCOPE)
endfunction()

# Headers of a window system or an operating system, by family.
set(native_headers
    # X11, its extensions, xcb, GLX
    "X11/" "xcb/" "GL/glx"
    # Wayland, xkbcommon, EGL, OpenGL ES, the direct rendering manager
    "wayland-" "xkbcommon/" "EGL/" "KHR/" "GLES" "gbm\\.h" "xf86drm" "drm/" "libdrm/"
    # Win32 and WGL
    "windows\\.h" "windowsx\\.h" "win[a-z0-9]*\\.h" "[a-z]+api\\.h" "GL/wgl"
    "shellapi\\.h" "shlobj\\.h" "objbase\\.h" "commctrl\\.h" "mmsystem\\.h" "process\\.h"
    "io\\.h" "direct\\.h" "tchar\\.h"
    # POSIX and Linux
    "unistd\\.h" "pthread\\.h" "sys/" "fcntl\\.h" "dirent\\.h" "poll\\.h" "linux/" "asm/"
    "time\\.h" "dlfcn\\.h" "signal\\.h" "sched\\.h" "semaphore\\.h" "spawn\\.h" "termios\\.h"
    "pwd\\.h" "grp\\.h" "glob\\.h" "fnmatch\\.h" "syscall\\.h" "netinet/" "arpa/" "netdb\\.h"
    "mqueue\\.h" "aio\\.h" "execinfo\\.h" "ucontext\\.h" "link\\.h" "strings\\.h")
list(JOIN native_headers "|" native_headers)
# FreeType's (by file, or by the macros <ft2build.h> defines) and fontconfig's headers.
set(font_headers "ft2build\\.h|freetype/|fontconfig/|harfbuzz/|hb\\.h|hb-[a-z-]+\\.h")
set(font_macros "FT_[A-Z0-9_]+_H")

# Files outside a layer's folder that include a folder inside it, and why.
set(private_users
    # libFuzzer target of the POSIX backend's wildcard matcher, against an independent matcher
    "tests/io/fuzz_pattern.cpp>platform")

# Which areas of the tree an area may include.
set(reaches_quorin quorin)
set(reaches_samples quorin samples)
set(reaches_examples quorin examples)
set(reaches_tests quorin samples tests bench)
set(reaches_bench quorin samples tests bench)

cmake_path(SET SOURCE NORMALIZE "${SOURCE}/")
string(REGEX REPLACE "/$" "" SOURCE "${SOURCE}")

# The file of the tree a quoted or bracketed include names, as a path under SOURCE, or "" when
# it names none (a system header, or a generated one outside the tree).
function(resolve file delimiter text out)
    set(candidates "")
    if(delimiter STREQUAL "\"")
        get_filename_component(dir "${SOURCE}/${file}" DIRECTORY)
        list(APPEND candidates "${dir}/${text}")
    endif()
    list(APPEND candidates "${SOURCE}/${text}")
    foreach(candidate IN LISTS candidates)
        cmake_path(SET candidate NORMALIZE "${candidate}")
        if(EXISTS "${candidate}" AND NOT IS_DIRECTORY "${candidate}")
            file(RELATIVE_PATH relative "${SOURCE}" "${candidate}")
            if(NOT relative MATCHES "^\\.\\./")
                set(${out} "${relative}" PARENT_SCOPE)
                return()
            endif()
        endif()
    endforeach()
    # quorin/Version.h is made at configure time, in the build folder.
    if(text MATCHES "^(quorin|samples|examples|tests|bench)/" AND NOT text MATCHES "\\.\\.")
        set(${out} "${text}" PARENT_SCOPE)
    else()
        set(${out} "" PARENT_SCOPE)
    endif()
endfunction()

file(GLOB_RECURSE files RELATIVE ${SOURCE}
    ${SOURCE}/quorin/*.h ${SOURCE}/quorin/*.cpp ${SOURCE}/quorin/*.h.in
    ${SOURCE}/samples/*.h ${SOURCE}/samples/*.cpp
    ${SOURCE}/examples/*.h ${SOURCE}/examples/*.cpp
    ${SOURCE}/tests/*.h ${SOURCE}/tests/*.cpp
    ${SOURCE}/bench/*.h ${SOURCE}/bench/*.cpp)
list(SORT files)
set(faults 0)
foreach(file IN LISTS files)
    file(STRINGS ${SOURCE}/${file} lines REGEX "^[ \t]*#[ \t]*include")
    string(REGEX MATCH "^[a-z]+" area "${file}")
    string(REGEX REPLACE "^quorin/" "" inner "${file}")
    string(REGEX REPLACE "\\.[a-z.]+$" "" stem "${inner}")
    string(REGEX MATCH "^[^/]+" folder "${inner}")
    foreach(line IN LISTS lines)
        set(fault "")
        set(path "")
        set(text "")
        if(line MATCHES "include[ \t]*([\"<])([^\">]*)[\">]")
            set(text "${CMAKE_MATCH_2}")
            resolve("${file}" "${CMAKE_MATCH_1}" "${text}" path)
        elseif(line MATCHES "include[ \t]*([A-Za-z_][A-Za-z0-9_]*)")
            set(text "${CMAKE_MATCH_1}")
        endif()
        string(REGEX MATCH "^[a-z]+" target_area "${path}")
        if(path AND NOT target_area IN_LIST reaches_${area})
            set(fault "${area}/ does not include ${target_area}/")
        elseif(path MATCHES "^quorin/([a-z0-9_]+)/(.*)")
            set(target ${CMAKE_MATCH_1})
            set(rest ${CMAKE_MATCH_2})
            if(NOT DEFINED library_of_${target})
                set(fault "no layer owns quorin/${target}/")
            elseif(rest MATCHES "/" AND NOT (area STREQUAL "quorin" AND folder STREQUAL target)
                   AND NOT file MATCHES "^tests/${target}/"
                   AND NOT "${file}>${target}" IN_LIST private_users)
                set(fault "quorin/${target}/'s inner folders are its own and its tests' (tests/${target}/)")
            elseif(area STREQUAL "quorin")
                allowed(${folder} ${stem} ${target} ok)
                if(NOT ok)
                    set(fault "${library_of_${folder}} (quorin/${folder}/) lies below ${library_of_${target}}")
                endif()
            endif()
        endif()
        if(NOT fault AND area STREQUAL "examples" AND path MATCHES "^quorin/"
           AND NOT text STREQUAL path)
            set(fault "the examples include the installed headers by their installed path")
        endif()
        if(NOT fault AND NOT path AND area MATCHES "^(quorin|samples|examples)$")
            if(text MATCHES "^(${font_headers})" OR text MATCHES "^${font_macros}$")
                if(NOT file MATCHES "^quorin/freetype/(private/[^/]*\\.(h|cpp)|[^/]*\\.cpp)$")
                    set(fault "only quorin/freetype/'s sources (private/ among them) and private headers include FreeType and fontconfig")
                endif()
            elseif(text MATCHES "^(${native_headers})")
                if(NOT file MATCHES "^quorin/platform/")
                    set(fault "only quorin/platform/ includes window-system and system headers")
                endif()
            endif()
        endif()
        if(fault)
            string(STRIP "${line}" line)
            if(path AND NOT text STREQUAL path)
                string(APPEND line " (${path})")
            endif()
            message("${file}: ${line}: ${fault}")
            math(EXPR faults "${faults} + 1")
        endif()
    endforeach()
endforeach()
if(faults)
    message(FATAL_ERROR "${faults} include(s) against the layer order")
endif()
list(LENGTH files count)
message(STATUS "layers: the includes of ${count} files follow the layer table")
