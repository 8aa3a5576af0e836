# Cross-compiles the whole build for 64-bit Windows with Debian's mingw-w64 (the POSIX thread
# model, which the C++ library's threads and mutexes need):
#
#   cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
#
# Programs link the C and C++ runtimes statically, so a built .exe runs on a clean Windows with
# nothing beside it. Tests and tools run through QUORIN_WINE (tools/wine-run by default), which
# starts them under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_quorin_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_quorin_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_quorin_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${_quorin_triple}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${_quorin_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

get_filename_component(_quorin_root "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR "${_quorin_root}/tools/wine-run" CACHE FILEPATH
    "Runs a built Windows program on this machine")
