#pragma once

#include <cstdint>

// The window messages of the window layer, with the classic codes and parameter packing the
// framework's window procedures read. Thread-message codes of the queue itself (Quit, User) are
// in NativeMessage.h.
namespace quorin::platform::message {

// Sent by createWindow after the native window exists; lParam points to a CreateInfo. An
// answer of -1 refuses the creation.
inline constexpr std::uint32_t Create = 0x0001;
// Sent while the window is destroyed, before its children are.
inline constexpr std::uint32_t Destroy = 0x0002;
// lParam: low word x, high word y (signed), the client area's top-left corner: in screen
// coordinates for a top-level window, in the parent's client coordinates for a child.
inline constexpr std::uint32_t Move = 0x0003;
// wParam: SizeRestored; lParam: low word width, high word height of the client area.
inline constexpr std::uint32_t Size = 0x0005;
// wParam low word: ActivateInactive, ActivateActive or ActivateClick.
inline constexpr std::uint32_t Activate = 0x0006;
// lParam: the new title text (Display::setWindowText sends it).
inline constexpr std::uint32_t SetText = 0x000C;
// Made by the queue when nothing else waits and the window's update region is not empty.
inline constexpr std::uint32_t Paint = 0x000F;
// The close box (the window manager's delete request). The default procedure destroys.
inline constexpr std::uint32_t Close = 0x0010;
// Sent by beginPaint when the background needs erasing; an answer other than 0 means erased.
inline constexpr std::uint32_t EraseBackground = 0x0014;
// wParam: 1 before a hidden window is shown, 0 before a visible one is hidden.
inline constexpr std::uint32_t ShowWindow = 0x0018;
// lParam points to a MinMaxInfo; sent before Create and whenever sizes are tracked.
inline constexpr std::uint32_t GetMinMaxInfo = 0x0024;
// wParam: virtual-key code. lParam: bits 0-15 repeat count, 16-23 scan code, 24 extended key,
// 29 alt held, 30 key was down before (an auto-repeat), 31 released; bits 32-40 the modifiers
// of the event (see KeyModifiersCarried). Bits 48 and up belong to the backend.
inline constexpr std::uint32_t KeyDown = 0x0100;
inline constexpr std::uint32_t KeyUp = 0x0101;
// wParam: the character, one whole Unicode code point; lParam: that of the key event it was
// made from. A backend whose input method makes the characters queues them right behind their
// key message, in typing order.
inline constexpr std::uint32_t Char = 0x0102;
// Pointer messages. wParam: the Mouse* state bits; lParam: low word x, high word y, signed
// 16-bit client coordinates.
inline constexpr std::uint32_t MouseMove = 0x0200;
inline constexpr std::uint32_t LeftButtonDown = 0x0201;
inline constexpr std::uint32_t LeftButtonUp = 0x0202;
inline constexpr std::uint32_t RightButtonDown = 0x0204;
inline constexpr std::uint32_t RightButtonUp = 0x0205;
inline constexpr std::uint32_t MiddleButtonDown = 0x0207;
inline constexpr std::uint32_t MiddleButtonUp = 0x0208;
// wParam: low word the state bits, high word the signed delta, WheelDelta per notch (positive
// away from the user). lParam: the pointer in screen coordinates.
inline constexpr std::uint32_t MouseWheel = 0x020A;
// Posted once after trackMouseLeave() when the pointer leaves the client area.
inline constexpr std::uint32_t MouseLeave = 0x02A3;
// Palette messages: a true-colour display never sends them.
inline constexpr std::uint32_t QueryNewPalette = 0x030F;
inline constexpr std::uint32_t PaletteChanged = 0x0311;

// Size message kinds.
inline constexpr std::uintptr_t SizeRestored = 0;
// Activate message kinds.
inline constexpr std::uintptr_t ActivateInactive = 0;
inline constexpr std::uintptr_t ActivateActive = 1;
inline constexpr std::uintptr_t ActivateClick = 2;

// State bits of the pointer messages' wParam.
inline constexpr std::uintptr_t MouseLeft = 0x0001;
inline constexpr std::uintptr_t MouseRight = 0x0002;
inline constexpr std::uintptr_t MouseShift = 0x0004;
inline constexpr std::uintptr_t MouseControl = 0x0008;
inline constexpr std::uintptr_t MouseMiddle = 0x0010;

// One notch of the wheel.
inline constexpr int WheelDelta = 120;

// Bit 30 of a key message's lParam: the key was already down.
inline constexpr std::intptr_t KeyWasDown = std::intptr_t(1) << 30;

// Bits 32-39 of a key or character message's lParam: the modifier keys held when the key event
// happened, as ModLeftShift ... ModRightSystem; valid when KeyModifiersCarried is set. Without
// it (a backend whose messages carry no modifiers) the modifiers are those of keyState().
inline constexpr int KeyModifierShift = 32;
inline constexpr std::intptr_t KeyModifiersCarried = std::intptr_t(1) << 40;
inline constexpr std::uint32_t ModLeftShift = 0x01;
inline constexpr std::uint32_t ModRightShift = 0x02;
inline constexpr std::uint32_t ModLeftControl = 0x04;
inline constexpr std::uint32_t ModRightControl = 0x08;
inline constexpr std::uint32_t ModLeftAlt = 0x10;
inline constexpr std::uint32_t ModRightAlt = 0x20;
inline constexpr std::uint32_t ModLeftSystem = 0x40;
inline constexpr std::uint32_t ModRightSystem = 0x80;

// The signed 16-bit words of a parameter, as the pointer and size messages pack them.
inline constexpr int lowWord(std::intptr_t value) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(value & 0xFFFF));
}
inline constexpr int highWord(std::intptr_t value) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>((value >> 16) & 0xFFFF));
}
inline constexpr std::intptr_t makeLong(int low, int high) {
    return static_cast<std::intptr_t>(static_cast<std::uint32_t>(
        (static_cast<std::uint32_t>(static_cast<std::uint16_t>(low))) |
        (static_cast<std::uint32_t>(static_cast<std::uint16_t>(high)) << 16)));
}

} // namespace quorin::platform::message
