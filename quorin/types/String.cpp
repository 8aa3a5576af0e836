/*
 * Keeps the text of a String in a malloc buffer with a capacity and a length. Replacing goes
 * through the private assign(), joining two texts through joined(), and an append that does not
 * fit its buffer through grow(). These work on pointers with 32-bit counts, so joinedLength()
 * checks a length before capacityFor() turns it into a buffer size. Between calls, either the
 * buffer is null and both numbers are 0, or the length is below the capacity and a zero follows
 * the last character.
 */
#include "quorin/types/String.h"

#include "quorin/object/Exception.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace quorin::types {
namespace {

const char emptyText[1] = {0};

[[noreturn]] void refuseLength() {
    throw object::Exception("String too long");
}

// A null pointer counts as an empty text.
std::uint32_t textLength(const char* text) {
    return text == nullptr ? 0 : String::joinedLength(0, std::strlen(text));
}

// The memory must come from malloc, because grow() passes it to realloc and the destructor to
// free.
char* allocate(std::uint32_t capacity) {
    void* buffer = std::malloc(capacity);
    if (buffer == nullptr) {
        throw std::bad_alloc();
    }
    return static_cast<char*>(buffer);
}

} // namespace

std::uint32_t String::joinedLength(std::uint32_t a, std::uint64_t b) {
    // The first test keeps MaxLength - a from wrapping. Comparing b with the remaining room avoids
    // a sum, and b stays 64-bit until it is known to fit.
    if (a > MaxLength || b > MaxLength - a) {
        refuseLength();
    }
    return a + static_cast<std::uint32_t>(b);
}

std::uint32_t String::capacityFor(std::uint32_t n) {
    if (n == 0) {
        return 0;
    }
    if (n < 64) {
        return 64;
    }
    // Past MaxLength the next step of the series is 2^32, which wraps to 0.
    if (n > MaxLength) {
        refuseLength();
    }
    std::uint32_t high = 1;
    // Halving n instead of doubling high avoids overflow. For n = 200, high stops at 128 and the
    // step is 32, so the capacity goes 128, 160, 192, 224. The result is always above n, which
    // leaves room for the terminator.
    while (high <= n / 2) {
        high <<= 1;
    }
    const std::uint32_t step = high / 4;
    std::uint32_t capacity = high;
    while (capacity <= n) {
        capacity += step;
    }
    return capacity;
}

String::String(const char* text) {
    assign(text, textLength(text));
}

String::String(std::string_view text) {
    assign(text);
}

String& String::operator=(std::string_view text) {
    assign(text);
    return *this;
}

void String::assign(std::string_view text) {
    // A view may point into this string's own buffer: assign() moves, never copies over.
    assign(text.data(), joinedLength(0, text.size()));
}

String::String(const String& other) : Object(other) {
    // The buffer is sized from the length, not from the source's capacity: 10 characters held in
    // 224 bytes are copied into 64.
    assign(other.buffer, other.length);
}

// The source is left empty and usable, and its destructor then frees a null pointer.
String::String(String&& other) noexcept
    : Object(other), buffer(std::exchange(other.buffer, nullptr)),
      capacity(std::exchange(other.capacity, 0)), length(std::exchange(other.length, 0)) {}

String& String::operator=(const String& other) {
    if (this != &other) {
        assign(other.buffer, other.length);
    }
    return *this;
}

String& String::operator=(String&& other) noexcept {
    // Without this test, a self-move would free the very text it is about to take.
    if (this != &other) {
        std::free(buffer);
        buffer = std::exchange(other.buffer, nullptr);
        capacity = std::exchange(other.capacity, 0);
        length = std::exchange(other.length, 0);
    }
    return *this;
}

String& String::operator=(const char* text) {
    assign(text);
    return *this;
}

String::~String() {
    std::free(buffer);
}

void String::assign(const String& other) {
    if (this != &other) {
        assign(other.buffer, other.length);
    }
}

void String::assign(const char* text) {
    assign(text, textLength(text));
}

void String::assign(const char* text, std::uint32_t n) {
    if (n == 0) {
        std::free(buffer);
        buffer = nullptr;
        capacity = 0;
        length = 0;
        return;
    }
    // Equality also reallocates, since the terminator needs a byte: 64 characters do not fit in 64
    // bytes. A shorter, non-empty text reuses the buffer at its present capacity.
    if (n >= capacity) {
        // `text` may point into the old buffer only when it fits, so it is never the old
        // buffer here. A refusal leaves the string as it was.
        const std::uint32_t newCapacity = capacityFor(n);
        char* fresh = allocate(newCapacity);
        std::free(buffer);
        buffer = fresh;
        capacity = newCapacity;
    }
    // The terminator is written after the move because it may land on the source. Assigning the
    // view "def" of "abcdef" to its own string puts the zero where the "d" was.
    std::memmove(buffer, text, n);
    buffer[n] = 0;
    length = n;
}

void String::grow(const char* text, std::uint32_t n) {
    // Growing may move the buffer, and `text` may lie inside it (appending to itself).
    const bool own = buffer != nullptr && text >= buffer && text < buffer + capacity;
    // An offset stays valid when realloc moves the buffer, while the pointer would not.
    const std::size_t offset = own ? static_cast<std::size_t>(text - buffer) : 0;
    const std::uint32_t newCapacity = capacityFor(joinedLength(length, n));
    // The result is held apart, so on failure the string still owns its old buffer. For an empty
    // string, realloc of null acts as malloc.
    char* grown = static_cast<char*>(std::realloc(buffer, newCapacity));
    if (grown == nullptr) {
        throw std::bad_alloc();
    }
    buffer = grown;
    capacity = newCapacity;
    std::memmove(buffer + length, own ? buffer + offset : text, n);
    length += n;
    buffer[length] = 0;
}

String String::joined(const char* a, std::uint32_t an, const char* b, std::uint32_t bn) {
    String result;
    const std::uint32_t total = joinedLength(an, bn);
    if (total != 0) {
        const std::uint32_t capacity = capacityFor(total);
        result.buffer = allocate(capacity);
        result.capacity = capacity;
        // An empty String has a null buffer, which must not reach memcpy even with a count of 0.
        if (an != 0) {
            std::memcpy(result.buffer, a, an);
        }
        if (bn != 0) {
            std::memcpy(result.buffer + an, b, bn);
        }
        result.buffer[total] = 0;
        result.length = total;
    }
    return result;
}

String String::concat(const String& a, const char* b) {
    return joined(a.buffer, a.length, b, textLength(b));
}

String String::concat(const String& a, const String& b) {
    return joined(a.buffer, a.length, b.buffer, b.length);
}

String String::concat(const String& a, std::string_view b) {
    return joined(a.buffer, a.length, b.data(), joinedLength(0, b.size()));
}

// Changes a private copy in place. Bytes outside A to Z stay as they are, and the loop runs by
// length, so it passes null bytes.
String String::toLowerCase() const {
    String result(*this);
    for (std::uint32_t i = 0; i < result.length; ++i) {
        const char c = result.buffer[i];
        if (c >= 'A' && c <= 'Z') {
            result.buffer[i] = static_cast<char>(c - 'A' + 'a');
        }
    }
    return result;
}

const char* String::getText() const noexcept {
    return buffer != nullptr ? buffer : emptyText;
}

bool String::equals(const char* text) const noexcept {
    const std::uint32_t n = textLength(text);
    // The length test comes first, so memcmp reads only within both texts, and n == 0 keeps null
    // pointers away from it. A null text therefore equals an empty string.
    return n == length && (n == 0 || std::memcmp(buffer, text, n) == 0);
}

bool String::operator==(const String& other) const noexcept {
    return length == other.length &&
           (length == 0 || std::memcmp(buffer, other.buffer, length) == 0);
}

String String::getName() const {
    return *this;
}

String String::toString() const {
    return *this;
}

} // namespace quorin::types
