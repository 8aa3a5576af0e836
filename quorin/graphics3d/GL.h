#pragma once

// OpenGL's headers, for every layer above the platform and for programs. On Windows GL/gl.h
// includes windows.h unless the two macros its declarations need are already defined, and
// windows.h would then bring its own macros into everything that draws: `near` and `far`
// (defined empty, so a camera's `near` field does not compile), `min`, `max` and the rest.
// The two are defined here as windows.h defines them; windows.h included later redefines them
// quietly, being a system header.
#if defined(_WIN32) && !defined(APIENTRY)
#define APIENTRY __stdcall
#endif
#if defined(_WIN32) && !defined(WINGDIAPI)
#define WINGDIAPI __declspec(dllimport)
#endif

#include <GL/gl.h>
#include <GL/glext.h>
