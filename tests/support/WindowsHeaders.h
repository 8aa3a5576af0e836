#pragma once

// The one way the tests include the system's headers on Windows, as the Win32 backend does:
// without the rarely used parts, and without the min and max macros that would break the C++
// library's own.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
