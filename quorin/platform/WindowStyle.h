#pragma once

#include <cstdint>

// Window, class and placement flags of the window layer, with their classic values.
namespace quorin::platform::style {

// Window styles.
inline constexpr std::uint32_t Child = 0x40000000;
inline constexpr std::uint32_t Visible = 0x10000000;
inline constexpr std::uint32_t Caption = 0x00C00000;
inline constexpr std::uint32_t SystemMenu = 0x00080000;
inline constexpr std::uint32_t SizingBorder = 0x00040000;
inline constexpr std::uint32_t MinimizeBox = 0x00020000;
inline constexpr std::uint32_t MaximizeBox = 0x00010000;
// Extended style: a sunken edge around the client area (drawn by nobody on X).
inline constexpr std::uint32_t ClientEdge = 0x00000200;

// Class styles.
inline constexpr std::uint32_t VerticalRedraw = 0x0001;
inline constexpr std::uint32_t HorizontalRedraw = 0x0002;
inline constexpr std::uint32_t OwnDeviceContext = 0x0020;

// The position that lets the window system choose.
inline constexpr int DefaultPosition = static_cast<int>(0x80000000u);

// setWindowPosition flags.
inline constexpr std::uint32_t NoSize = 0x0001;
inline constexpr std::uint32_t NoMove = 0x0002;
inline constexpr std::uint32_t NoZOrder = 0x0004;
inline constexpr std::uint32_t NoCopyBits = 0x0100;
inline constexpr std::uint32_t NoSendChanging = 0x0400;

// showWindow commands.
inline constexpr int Hide = 0;
inline constexpr int ShowNormal = 1;
inline constexpr int Show = 5;
inline constexpr int ShowNoActivate = 8;

} // namespace quorin::platform::style
