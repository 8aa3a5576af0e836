/*
 * Turns numeric system error codes into typed C++ exceptions. raiseLastError() fetches the code of
 * the failed operation and hands it to raiseError(), which picks a type and fixed message from its
 * switch or falls back to the system's text. Neither function returns, so callers need no code
 * after them.
 */
#include "quorin/io/IOException.h"

#include "quorin/io/DiskFullException.h"
#include "quorin/io/FileExistsException.h"
#include "quorin/io/FileNotFoundException.h"
#include "quorin/io/FileOpenException.h"
#include "quorin/io/FileReadException.h"
#include "quorin/io/FileSeekException.h"
#include "quorin/io/FileWriteException.h"
#include "quorin/platform/FileSystem.h"

namespace quorin::io {

// Code 0 gets no special treatment and throws too, so call this only after a failure. Code 112,
// for example, leaves as DiskFullException, which a handler for IOException also catches; put
// handlers for the narrower types first.
void raiseError(std::uint32_t code) {
    switch (code) {
    case 2:
        throw FileNotFoundException("The system cannot find the file specified.");
    case 4:
        throw FileOpenException("The system cannot open the file.");
    case 19:
        throw FileWriteException("The media is write protected.");
    case 25:
        throw IOException("The drive cannot locate a specific area or track on the disk.");
    case 29:
        // Same type as code 19; only the message tells the two apart.
        throw FileWriteException("The system cannot write to the specified device.");
    case 30:
        throw FileReadException("The system cannot read from the specified device.");
    case 32:
        throw IOException(
            "The process cannot access the file because it is being used by another process.");
    case 34:
        throw IOException("The wrong diskette is in the drive.");
    case 80:
        throw FileExistsException("The file exists.");
    case 110:
        throw FileOpenException("The system cannot open the device or file specified.");
    case 112:
        throw DiskFullException("There is not enough space on the disk.");
    case 132:
        throw FileSeekException("The file pointer cannot be set on the specified device or file.");
    case 1005:
        throw IOException("The volume does not contain a recognized file system.");
    case 1006:
        throw IOException("The volume for a file has been externally altered so that the opened "
                          "file is no longer valid.");
    case 1785:
        throw IOException("The disk media is not recognized. It may not be formatted.");
    default:
        break;
    }
    // The codes without a row of their own say why in the system's words.
    char text[256];
    // Reached only through default, for instance with code 5, which has no case above.
    if (platform::fileSystem().errorText(code, text, sizeof text)) {
        throw IOException(text);
    }
    // The last throw keeps the [[noreturn]] promise when no text was found; falling off the end
    // would be undefined behaviour.
    throw IOException();
}

// Call it straight after the failed operation, on the same thread, before another failure can
// replace the stored code.
void raiseLastError() {
    raiseError(platform::fileSystem().lastError());
}

} // namespace quorin::io
