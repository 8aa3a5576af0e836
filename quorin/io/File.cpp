/*
 * Connects a file's two embedded streams to the file itself: reads, writes and flushes are
 * forwarded to its virtual operations, so both streams share one position and a transfer through
 * either moves the other.
 */
#include "quorin/io/File.h"

namespace quorin::io {

InputStream* File::getInputStream() {
    return &input;
}

OutputStream* File::getOutputStream() {
    return &output;
}

int File::FileInputStream::read(void* buffer, int count) {
    return file->read(buffer, count);
}

int File::FileInputStream::skip(int count) {
    // Measured, not assumed: from position 10, skip(5) seeks to 15 and answers 5.
    const int start = file->tell();
    file->seek(count, FromCurrent);
    return file->tell() - start;
}

int File::FileInputStream::available() {
    return file->size() - file->tell();
}

bool File::FileInputStream::close() {
    // The last reference is the file's: the stream is embedded in it and cannot be freed.
    if (getCount() > 1) {
        release();
    }
    return true;
}

int File::FileOutputStream::write(const void* buffer, int count) {
    return file->write(buffer, count);
}

bool File::FileOutputStream::flush() {
    return file->flush();
}

bool File::FileOutputStream::close() {
    if (getCount() > 1) {
        release();
    }
    return true;
}

} // namespace quorin::io
