#include "quorin/freetype/private/FileStream.h"

#include "quorin/io/File.h"
#include "quorin/io/IOException.h"
#include "quorin/io/SystemFile.h"
#include "quorin/platform/FileSystem.h"
#include "quorin/platform/Kernel.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace quorin::freetype {

io::SystemFile* openFontFile(const char* path) {
    constexpr int Tries = 400;
    constexpr std::uint32_t Pause = 5; // milliseconds
    for (int tried = 1;; ++tried) {
        try {
            return io::SystemFile::open(path, io::SystemFile::ForReading);
        } catch (const io::IOException&) {
            if (tried == Tries ||
                platform::fileSystem().lastError() != platform::FileSystem::ErrorSharingViolation) {
                throw;
            }
        }
        platform::kernel().sleep(Pause);
    }
}

FileStream::FileStream(io::File& file) noexcept : file(file) {
    std::memset(&record, 0, sizeof record);
    record.descriptor.pointer = this;
    record.read = &read;
    record.close = &close;
}

FileStream::~FileStream() {
    std::free(memory);
}

FT_Face FileStream::openFace(FT_Library handle) noexcept {
    int size = -1;
    try {
        size = file.size();
    } catch (...) {
        return nullptr;
    }
    if (size < 0) {
        return nullptr;
    }
    record.size = static_cast<unsigned long>(size);
    record.pos = 0;
    FT_Open_Args arguments;
    std::memset(&arguments, 0, sizeof arguments);
    arguments.flags = FT_OPEN_STREAM;
    arguments.stream = &record;
    FT_Face face = nullptr;
    if (FT_Open_Face(handle, &arguments, 0, &face) != 0) {
        return nullptr;
    }
    return face;
}

// A count of 0 is a seek, which answers 0 for a position within the file (its end included); a
// read answers the bytes read, fewer at the end of the file or on a failure.
unsigned long FileStream::read(FT_Stream stream, unsigned long offset, unsigned char* buffer,
                               unsigned long count) noexcept {
    FileStream* self = static_cast<FileStream*>(stream->descriptor.pointer);
    if (count == 0) {
        return offset <= stream->size ? 0 : 1;
    }
    if (count >= PageSize * 4) {
        return self->readFile(offset, buffer, count); // a whole table: past the pages
    }
    unsigned long done = 0;
    while (done < count) {
        const Page* page = self->page((offset + done) / PageSize);
        if (page == nullptr) {
            break;
        }
        const unsigned long start = (offset + done) % PageSize;
        if (start >= page->length) {
            break; // the end of the file
        }
        unsigned long piece = page->length - start;
        piece = piece < count - done ? piece : count - done;
        std::memcpy(buffer + done, page->bytes + start, piece);
        done += piece;
    }
    return done;
}

// The page of that number, read on first use; null when it cannot be read.
const FileStream::Page* FileStream::page(unsigned long number) noexcept {
    if (memory == nullptr) {
        memory = static_cast<unsigned char*>(std::malloc(PageSlots * PageSize));
        if (memory == nullptr) {
            return nullptr;
        }
        for (unsigned long i = 0; i < PageSlots; ++i) {
            pages[i].bytes = memory + i * PageSize;
        }
    }
    Page& slot = pages[number % PageSlots];
    if (slot.length == 0 || slot.number != number) {
        slot.number = number;
        slot.length = readFile(number * PageSize, slot.bytes, PageSize);
        if (slot.length == 0) {
            return nullptr;
        }
    }
    return &slot;
}

// An exception must not unwind through FreeType: a failure of the file reads nothing.
unsigned long FileStream::readFile(unsigned long offset, unsigned char* buffer,
                                   unsigned long count) noexcept {
    if (offset > static_cast<unsigned long>(INT_MAX)) {
        return 0;
    }
    try {
        file.seek(static_cast<int>(offset), io::File::FromStart);
        const int wanted =
            count > static_cast<unsigned long>(INT_MAX) ? INT_MAX : static_cast<int>(count);
        const int got = file.read(buffer, wanted);
        return got > 0 ? static_cast<unsigned long>(got) : 0;
    } catch (...) {
        return 0;
    }
}

} // namespace quorin::freetype
