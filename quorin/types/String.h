#pragma once

#include "quorin/Export.h"
#include "quorin/object/Object.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace quorin::types {

// The framework's string: 8-bit characters kept in one heap buffer with a terminating zero.
//
// Buffers are sized by a fixed rule: 64 bytes below 64 characters, above that the first
// quarter-step past the highest power of two not above the length (64 -> 80, 100 -> 112,
// 1024 -> 1280), so repeated appends reallocate rarely. An empty string owns no buffer.
// Lengths are 32-bit: an operation whose result would be longer than MaxLength throws
// object::Exception("String too long") and leaves the string alone. Not thread-safe.
//
// It meets the standard strings both ways: a std::string_view or std::string converts into a
// String (one copy, the one every String makes of its text) and is compared and appended
// without a String in between, and a String converts into a std::string_view of its own
// characters (no copy; valid until the string next changes) or, explicitly, a std::string. A
// view with null bytes inside keeps them: the length counts every byte, comparisons and views
// see them all, and only getText() readers stop at the first.
class QUORIN_EXPORT String : public object::Object {
    QUORIN_CLASS_PATH(Object, "String")

public:
    // Empty, a copy of a text, of a string, or taken from one; assignment likewise.
    String() noexcept = default;
    String(const char* text); // NOLINT: a text literal is a String wherever one is expected
    String(const String& other);
    String(String&& other) noexcept;
    String& operator=(const String& other);
    String& operator=(String&& other) noexcept;
    String& operator=(const char* text);
    // A copy of a view's or a standard string's characters, null bytes included.
    String(std::string_view text); // NOLINT: a view is a String wherever one is expected
    String(const std::string& text) : String(std::string_view(text)) {} // NOLINT: likewise
    String& operator=(std::string_view text);
    String& operator=(const std::string& text) { return *this = std::string_view(text); }
    ~String() override;

    // The characters, without a copy; and a std::string holding a copy of them.
    operator std::string_view() const noexcept { return {getText(), length}; } // NOLINT
    explicit operator std::string() const { return std::string(getText(), length); }

    // Replace the text, or add to its end.
    void assign(const String& other);
    void assign(const char* text);
    void append(const char* text) { append(text, text == nullptr ? 0 : lengthOf(text)); }
    void append(const String& text) { append(text.buffer, text.length); }
    void assign(std::string_view text);
    void assign(const std::string& text) { assign(std::string_view(text)); }
    void append(std::string_view text) { append(text.data(), lengthOf(text)); }
    void append(const std::string& text) { append(std::string_view(text)); }

    // A new string of `a` followed by `b`; a lower-case copy (letters A to Z).
    static String concat(const String& a, const char* b);
    static String concat(const String& a, const String& b);
    static String concat(const String& a, std::string_view b);
    static String concat(const String& a, const std::string& b) {
        return concat(a, std::string_view(b));
    }
    String toLowerCase() const;

    // The text, terminated by a null byte: a string without a buffer answers a static empty
    // one. Its length, the room of its buffer, and whether it is empty.
    const char* getText() const noexcept;
    std::uint32_t getLength() const noexcept { return length; }
    std::uint32_t getCapacity() const noexcept { return capacity; }
    bool isEmpty() const noexcept { return length == 0; }

    // Compare the texts.
    bool equals(const char* text) const noexcept;
    bool operator==(const String& other) const noexcept;
    bool operator==(const char* text) const noexcept { return equals(text); }
    bool operator==(std::string_view text) const noexcept {
        return text.size() == length &&
               (length == 0 || __builtin_memcmp(buffer, text.data(), length) == 0);
    }
    bool operator==(const std::string& text) const noexcept {
        return *this == std::string_view(text);
    }

    String getName() const override;
    String toString() const override;

    // The longest string: the capacity rule gives it the largest buffer (0xE0000000 bytes) whose
    // size 32 bits hold.
    static constexpr std::uint32_t MaxLength = 0xDFFFFFFF;

    // The buffer size the capacity rule gives for `n` characters (0 for none). Throws for more
    // than MaxLength.
    static std::uint32_t capacityFor(std::uint32_t n);
    // The length of `a` characters followed by `b`. Throws, for any sum past MaxLength, before
    // anything has been copied or allocated.
    static std::uint32_t joinedLength(std::uint32_t a, std::uint64_t b);

private:
    void assign(const char* text, std::uint32_t n);
    // The common case, a text that fits behind the characters, stays inline. A text that lies
    // inside the buffer ends at or before its terminator, so it never overlaps the copy. The
    // room is compared without a sum, which could wrap (capacity is never below length).
    void append(const char* text, std::uint32_t n) {
        if (n != 0 && n < capacity - length) {
            __builtin_memcpy(buffer + length, text, n);
            length += n;
            buffer[length] = 0;
        } else if (n != 0) {
            grow(text, n);
        }
    }
    void grow(const char* text, std::uint32_t n);
    static std::uint32_t lengthOf(const char* text) {
        return joinedLength(0, __builtin_strlen(text));
    }
    static std::uint32_t lengthOf(std::string_view text) { return joinedLength(0, text.size()); }
    static String joined(const char* a, std::uint32_t an, const char* b, std::uint32_t bn);

    char* buffer = nullptr;
    std::uint32_t capacity = 0;
    std::uint32_t length = 0;
};

} // namespace quorin::types
