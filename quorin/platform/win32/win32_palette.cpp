// Logical palettes through GDI, for the pixel formats that draw through one. A true-colour
// display has none: every operation answers so at once. A window's palette is the backend's to
// keep realised: the palette messages never leave its procedure.
#include "quorin/platform/win32/Win32Display.h"
#include "quorin/platform/win32/Win32Window.h"

#include <cstdlib>

namespace quorin::platform::win32 {
namespace {

// Makes a logical palette from a caller's colours, keeps it in the window's record and maps it
// into the system palette through the record's device context. Setting a palette replaces the one
// kept before, and the two message handlers map the kept one again, in front or in the background.
// Mapping needs both the palette and the device context in the record; with either absent it
// answers 0.
bool screenHasPalette() {
    HDC screen = GetDC(nullptr);
    if (screen == nullptr) {
        return false;
    }
    const bool palette = (GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE) != 0;
    ReleaseDC(nullptr, screen);
    return palette;
}

// Selecting only attaches the palette; RealizePalette maps it and gives the number of entries
// changed. The answer is 1 when at least one changed, and 0 for no change as well as for failure.
LRESULT realize(WindowRecord& record, bool background) {
    if (record.palette == nullptr || record.deviceContext == nullptr) {
        return 0;
    }
    SelectPalette(record.deviceContext, record.palette, background ? TRUE : FALSE);
    const UINT mapped = RealizePalette(record.deviceContext);
    return mapped != GDI_ERROR && mapped != 0 ? 1 : 0;
}

} // namespace

LRESULT realizeOnQuery(HWND, WindowRecord& record) {
    if (record.palette == nullptr || record.deviceContext == nullptr) {
        return 0;
    }
    // Mapped afresh into the system palette, now that the window is in front.
    UnrealizeObject(record.palette);
    realize(record, false);
    return 1;
}

// Realized in the background, so this window matches colours already there instead of competing
// with the active window for entries.
LRESULT realizeOnChange(HWND, WindowRecord& record, HWND) {
    return realize(record, true);
}

void deletePalette(WindowRecord& record) {
    if (record.palette == nullptr) {
        return;
    }
    if (record.deviceContext != nullptr) {
        // A palette selected into a device context cannot be deleted.
        SelectPalette(record.deviceContext, static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)),
                      TRUE);
    }
    DeleteObject(record.palette);
    // Cleared so that a later call returns early instead of deleting the same handle twice.
    record.palette = nullptr;
}

bool WglRendering::isPaletteDevice(NativeWindow* window) {
    HDC context = deviceContextOf(window);
    return context != nullptr && (GetDeviceCaps(context, RASTERCAPS) & RC_PALETTE) != 0;
}

int WglRendering::systemPalette(int first, int count, PaletteColor* colors) {
    if (colors == nullptr || first < 0 || count <= 0 || first >= 256 || !screenHasPalette()) {
        return 0;
    }
    // Cut to the end of the 256 entries: first 250 with count 10 reads 6.
    if (count > 256 - first) {
        count = 256 - first;
    }
    PALETTEENTRY native[256] = {};
    HDC screen = GetDC(nullptr);
    UINT got = 0;
    if (screen != nullptr) {
        got = GetSystemPaletteEntries(screen, static_cast<UINT>(first), static_cast<UINT>(count),
                                      native);
        ReleaseDC(nullptr, screen);
    }
    // The entries read start at native[0], so colors[0] receives system entry first. If the read
    // fails, got is 0 and colors stays untouched.
    for (UINT i = 0; i < got; ++i) {
        colors[i] = {native[i].peRed, native[i].peGreen, native[i].peBlue, native[i].peFlags};
    }
    return static_cast<int>(got);
}

bool WglRendering::setPalette(NativeWindow* window, const PaletteColor* colors, int count) {
    HWND native = hwndOf(window);
    WindowRecord* record = isOnOwnThread(native) ? recordOf(native) : nullptr;
    // isPaletteDevice goes through deviceContextOf, which on the owner's thread also fills in a
    // missing record->deviceContext, so realize below finds one.
    if (record == nullptr || colors == nullptr || count <= 0 || count > 256 ||
        !isPaletteDevice(window)) {
        return false;
    }
    const std::size_t size =
        sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * static_cast<std::size_t>(count);
    auto* logical = static_cast<LOGPALETTE*>(std::calloc(1, size));
    if (logical == nullptr) {
        return false;
    }
    logical->palVersion = 0x300;
    logical->palNumEntries = static_cast<WORD>(count);
    for (int i = 0; i < count; ++i) {
        logical->palPalEntry[i] = {colors[i].red, colors[i].green, colors[i].blue, colors[i].flags};
    }
    HPALETTE made = CreatePalette(logical);
    std::free(logical);
    if (made == nullptr) {
        return false;
    }
    // The old palette goes only once the new one exists, so a failure above leaves the window with
    // what it had.
    deletePalette(*record);
    record->palette = made;
    realize(*record, false);
    return true;
}

} // namespace quorin::platform::win32
