#include "quorin/platform/ErrorSink.h"
#include "quorin/platform/win32/Win32Display.h"
#include "quorin/platform/win32/Win32Window.h"

#include <cwchar>
#include <string>

namespace quorin::platform::win32 {

namespace {

// Another program may hold the clipboard open for a moment: a few tries, a few milliseconds
// apart, before giving up.
constexpr int openTries = 20;
constexpr DWORD openPause = 5;

// The clipboard's owner for the calling thread: a message-only window that lives as long as
// the thread (the system destroys it with the thread). Emptying the clipboard makes the window
// that opened it the owner, and the data can only be set with an owner.
HWND ownerWindow() {
    thread_local HWND window = nullptr;
    if (window == nullptr || !IsWindow(window)) {
        window = CreateWindowExW(0, L"STATIC", L"quorin clipboard", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
    }
    return window;
}

bool openClipboard(HWND owner) {
    for (int attempt = 0; attempt < openTries; ++attempt) {
        if (OpenClipboard(owner)) {
            return true;
        }
        Sleep(openPause);
    }
    ErrorSink::report(win32Prefix, "the clipboard is held by another program (error %lu)",
                      GetLastError());
    return false;
}

std::wstring wideOf(const char* utf8, std::size_t length) {
    if (length == 0) {
        return {};
    }
    // Malformed sequences become U+FFFD, as the system converts them.
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8, static_cast<int>(length), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
    if (size > 0) {
        MultiByteToWideChar(CP_UTF8, 0, utf8, static_cast<int>(length), wide.data(), size);
    }
    return wide;
}

std::string utf8Of(const wchar_t* wide, std::size_t length) {
    if (length == 0) {
        return {};
    }
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), nullptr, 0,
                                         nullptr, nullptr);
    std::string text(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0) {
        WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), text.data(), size, nullptr,
                            nullptr);
    }
    return text;
}

} // namespace

bool Win32Display::setClipboardText(Selection selection, const char* utf8, std::size_t length) {
    // Windows keeps no selection of its own.
    if (selection != Selection::Clipboard || (utf8 == nullptr && length != 0) ||
        length > 0x7FFFFFFF) {
        return false;
    }
    const std::wstring wide = wideOf(utf8, length);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (wide.size() + 1) * sizeof(wchar_t));
    if (memory == nullptr) {
        return false;
    }
    auto* target = static_cast<wchar_t*>(GlobalLock(memory));
    if (target == nullptr) {
        GlobalFree(memory);
        return false;
    }
    std::wmemcpy(target, wide.c_str(), wide.size() + 1);
    GlobalUnlock(memory);
    HWND owner = ownerWindow();
    if (owner == nullptr || !openClipboard(owner)) {
        GlobalFree(memory);
        return false;
    }
    bool set = EmptyClipboard() && SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    CloseClipboard();
    // Once set, the memory is the system's.
    if (!set) {
        GlobalFree(memory);
    }
    return set;
}

bool Win32Display::getClipboardText(Selection selection, std::string& text) {
    text.clear();
    if (selection != Selection::Clipboard) {
        return false;
    }
    if (!IsClipboardFormatAvailable(CF_UNICODETEXT) || !openClipboard(nullptr)) {
        return false;
    }
    bool taken = false;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT); data != nullptr) {
        if (const auto* wide = static_cast<const wchar_t*>(GlobalLock(data)); wide != nullptr) {
            // Up to the terminator, and never past the block, which another program wrote.
            const std::size_t room = GlobalSize(data) / sizeof(wchar_t);
            std::size_t length = 0;
            while (length < room && wide[length] != L'\0') {
                ++length;
            }
            text = utf8Of(wide, length);
            taken = true;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return taken;
}

} // namespace quorin::platform::win32
