// Logical palettes through GDI. A true-colour display has none: the framework asks first.
#include "quorin/platform/win32/Win32Display.h"
#include "quorin/platform/win32/Win32Window.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace quorin::platform::win32 {
namespace {

HPALETTE paletteOf(NativePalette* palette) {
    return reinterpret_cast<HPALETTE>(palette);
}

// Asks the screen as a whole, so createPalette can decide without a drawable. The context from
// GetDC is borrowed and goes back before the answer is returned.
bool screenHasPalette() {
    HDC screen = GetDC(nullptr);
    if (screen == nullptr) {
        return false;
    }
    const bool palette = (GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE) != 0;
    ReleaseDC(nullptr, screen);
    return palette;
}

} // namespace

bool Win32Display::isPaletteDevice(NativeWindow* drawable) {
    HDC context = deviceContextOf(drawable);
    return context != nullptr && (GetDeviceCaps(context, RASTERCAPS) & RC_PALETTE) != 0;
}

int Win32Display::getSystemPaletteEntries(int first, int count, PaletteEntry* entries) {
    // The range must end within the 256 entries of the local table: first 250 with count 6 passes,
    // with count 7 it is refused and entries stays untouched.
    if (entries == nullptr || first < 0 || count <= 0 || first + count > 256) {
        return 0;
    }
    PALETTEENTRY native[256] = {};
    HDC screen = GetDC(nullptr);
    UINT got = 0;
    if (screen != nullptr) {
        got = GetSystemPaletteEntries(screen, static_cast<UINT>(first), static_cast<UINT>(count),
                                      native);
        ReleaseDC(nullptr, screen);
    }
    // A display without a palette answers nothing: the fixed table is then all black.
    for (int i = 0; i < count; ++i) {
        entries[i] = {native[i].peRed, native[i].peGreen, native[i].peBlue, native[i].peFlags};
    }
    // Zero from the system still answers count, because that many entries were written above; a
    // result of 0 is left for refused arguments.
    return got != 0 ? static_cast<int>(got) : count;
}

NativePalette* Win32Display::createPalette(const PaletteEntry* entries, int count) {
    if (entries == nullptr || count <= 0 || count > 256 || !screenHasPalette()) {
        return nullptr;
    }
    // LOGPALETTE already contains one entry, so the block has room for one more than count.
    const std::size_t size =
        sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * static_cast<std::size_t>(count);
    auto* logical = static_cast<LOGPALETTE*>(std::calloc(1, size));
    if (logical == nullptr) {
        return nullptr;
    }
    logical->palVersion = 0x300;
    logical->palNumEntries = static_cast<WORD>(count);
    for (int i = 0; i < count; ++i) {
        logical->palPalEntry[i] = {entries[i].red, entries[i].green, entries[i].blue,
                                   entries[i].flags};
    }
    HPALETTE made = CreatePalette(logical);
    // CreatePalette copies the entries, so the block can go whether or not it succeeded; a failure
    // comes out as null.
    std::free(logical);
    return reinterpret_cast<NativePalette*>(made);
}

// Answers the palette that was selected before, which the caller needs to put it back. Colours are
// mapped only by a later realizePalette.
NativePalette* Win32Display::selectPalette(NativeWindow* drawable, NativePalette* palette,
                                           bool background) {
    HDC context = deviceContextOf(drawable);
    if (context == nullptr || palette == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<NativePalette*>(
        SelectPalette(context, paletteOf(palette), background ? TRUE : FALSE));
}

int Win32Display::realizePalette(NativeWindow* drawable) {
    HDC context = deviceContextOf(drawable);
    if (context == nullptr) {
        return 0;
    }
    const UINT mapped = RealizePalette(context);
    // GDI_ERROR would turn into -1 as an int. A result of 0 therefore means either failure or that
    // no entry had to be remapped.
    return mapped == GDI_ERROR ? 0 : static_cast<int>(mapped);
}

// Drops the mapping made so far, so the next realizePalette maps the whole palette afresh.
bool Win32Display::unrealizePalette(NativePalette* palette) {
    return palette != nullptr && UnrealizeObject(paletteOf(palette)) != 0;
}

// The palette must no longer be selected into a context: select the previous one back first.
bool Win32Display::deletePalette(NativePalette* palette) {
    return palette != nullptr && DeleteObject(paletteOf(palette)) != 0;
}

} // namespace quorin::platform::win32
