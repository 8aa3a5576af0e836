#pragma once

#include <cstdint>

namespace quorin::freetype::utf8 {

// What an ill-formed sequence reads as.
inline constexpr char32_t Replacement = 0xFFFD;

// Reads the code point at `at` from a zero-terminated UTF-8 text and moves `at` past it; 0 at
// the terminator, where `at` stays. An ill-formed sequence (a stray continuation byte, a lead
// byte without its continuations, an overlong form, a surrogate, a value past U+10FFFF) reads as
// one U+FFFD for each maximal part that could have begun a sequence, as Unicode recommends, so a
// cut-off character costs one replacement and never swallows the character after it. The
// terminator is never a continuation byte, so nothing past it is read.
inline char32_t next(const char*& at) noexcept {
    const auto* p = reinterpret_cast<const std::uint8_t*>(at);
    const std::uint8_t lead = p[0];
    if (lead < 0x80) {
        if (lead != 0) {
            ++at;
        }
        return lead;
    }
    int length = 0;
    char32_t code = 0;
    // The second byte's range narrows for the leads whose overlong, surrogate or too-large
    // forms it would otherwise allow.
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        ++at;
        return Replacement;
    }
    for (int i = 1; i < length; ++i) {
        const std::uint8_t byte = p[i];
        if (byte < low || byte > high) {
            at += i; // the bytes read so far are one ill-formed part; `byte` starts anew
            return Replacement;
        }
        low = 0x80;
        high = 0xBF;
        code = code << 6 | (byte & 0x3F);
    }
    at += length;
    return code;
}

// Whether every byte of the zero-terminated text is ASCII (each byte its own character).
inline bool isAscii(const char* text) noexcept {
    for (const char* each = text; *each != '\0'; ++each) {
        if (static_cast<std::uint8_t>(*each) >= 0x80) {
            return false;
        }
    }
    return true;
}

} // namespace quorin::freetype::utf8
