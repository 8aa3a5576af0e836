#pragma once

// The one way the Win32 backends include the system's headers: without the rarely used parts,
// and without the min and max macros that would break the C++ library's own.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
