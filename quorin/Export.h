#pragma once

/// @file
/// The mark of what the framework's shared libraries give to programs.

/// Marks a class or function as part of the libraries' interface. The libraries are built
/// with hidden symbols, so only what carries the mark is exported: the backends' classes and
/// the helpers inside the sources stay inside their library and out of its ABI. On ELF the
/// mark is the same for the library and its users, and harmless in a static build. On Windows
/// the framework is linked statically, and a DLL that marks nothing exports everything, so the
/// mark is empty there.
#if defined(_WIN32)
#define QUORIN_EXPORT
#else
#define QUORIN_EXPORT [[gnu::visibility("default")]]
#endif
