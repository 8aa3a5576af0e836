#pragma once

#include <cstdint>

// Virtual-key codes: the first parameter of the key messages and the argument of
// Display::keyState. Letters and digits are their upper-case ASCII codes, taken from what the
// key types on the current layout (on a layout without Latin letters, from where the key sits:
// the key of Q on a US keyboard is 'Q'). The punctuation keys are the Oem codes: Oem1 to Oem7
// by where the key sits on a US keyboard, OemPlus, OemComma, OemMinus and OemPeriod for the
// key that types that character (on any layout), Oem102 for the key left of Z on ISO
// keyboards, and Oem8 onwards for what is left. Every key arrives: one the table gives no
// code arrives as Unmapped (tell such keys apart by KeyEvent::scanCode).
namespace quorin::platform::key {

// The keys, by name.
inline constexpr int LeftButton = 0x01;
inline constexpr int RightButton = 0x02;
inline constexpr int MiddleButton = 0x04;
inline constexpr int Back = 0x08;
inline constexpr int Tab = 0x09;
inline constexpr int Clear = 0x0C;
inline constexpr int Return = 0x0D;
inline constexpr int Shift = 0x10;
inline constexpr int Control = 0x11;
inline constexpr int Alt = 0x12;
inline constexpr int Pause = 0x13;
inline constexpr int CapsLock = 0x14;
inline constexpr int Escape = 0x1B;
inline constexpr int Space = 0x20;
inline constexpr int PageUp = 0x21;
inline constexpr int PageDown = 0x22;
inline constexpr int End = 0x23;
inline constexpr int Home = 0x24;
inline constexpr int Left = 0x25;
inline constexpr int Up = 0x26;
inline constexpr int Right = 0x27;
inline constexpr int Down = 0x28;
inline constexpr int Print = 0x2C;
inline constexpr int Insert = 0x2D;
inline constexpr int Delete = 0x2E;
inline constexpr int LeftSystem = 0x5B;
inline constexpr int RightSystem = 0x5C;
inline constexpr int Application = 0x5D;
inline constexpr int Numpad0 = 0x60;
inline constexpr int Multiply = 0x6A;
inline constexpr int Add = 0x6B;
inline constexpr int Separator = 0x6C;
inline constexpr int Subtract = 0x6D;
inline constexpr int Decimal = 0x6E;
inline constexpr int Divide = 0x6F;
inline constexpr int F1 = 0x70;
inline constexpr int NumLock = 0x90;
inline constexpr int ScrollLock = 0x91;
inline constexpr int LeftShift = 0xA0;
inline constexpr int RightShift = 0xA1;
inline constexpr int LeftControl = 0xA2;
inline constexpr int RightControl = 0xA3;
inline constexpr int LeftAlt = 0xA4;
inline constexpr int RightAlt = 0xA5;
inline constexpr int BrowserBack = 0xA6;
inline constexpr int BrowserForward = 0xA7;
inline constexpr int BrowserRefresh = 0xA8;
inline constexpr int BrowserStop = 0xA9;
inline constexpr int BrowserSearch = 0xAA;
inline constexpr int BrowserFavorites = 0xAB;
inline constexpr int BrowserHome = 0xAC;
inline constexpr int VolumeMute = 0xAD;
inline constexpr int VolumeDown = 0xAE;
inline constexpr int VolumeUp = 0xAF;
inline constexpr int MediaNext = 0xB0;
inline constexpr int MediaPrevious = 0xB1;
inline constexpr int MediaStop = 0xB2;
inline constexpr int MediaPlayPause = 0xB3;
inline constexpr int LaunchMail = 0xB4;
inline constexpr int Semicolon = 0xBA;
inline constexpr int Plus = 0xBB;
inline constexpr int Comma = 0xBC;
inline constexpr int Minus = 0xBD;
inline constexpr int Period = 0xBE;
inline constexpr int Slash = 0xBF;
inline constexpr int Grave = 0xC0;
inline constexpr int LeftBracket = 0xDB;
inline constexpr int Backslash = 0xDC;
inline constexpr int RightBracket = 0xDD;
inline constexpr int Quote = 0xDE;
// The same codes by their Oem names, and the rest of the Oem range.
inline constexpr int Oem1 = Semicolon;
inline constexpr int OemPlus = Plus;
inline constexpr int OemComma = Comma;
inline constexpr int OemMinus = Minus;
inline constexpr int OemPeriod = Period;
inline constexpr int Oem2 = Slash;
inline constexpr int Oem3 = Grave;
inline constexpr int Oem4 = LeftBracket;
inline constexpr int Oem5 = Backslash;
inline constexpr int Oem6 = RightBracket;
inline constexpr int Oem7 = Quote;
inline constexpr int Oem8 = 0xDF;
inline constexpr int Oem102 = 0xE2;
// A key with no code of its own: keys of no standard meaning (Compose, Hyper, vendor keys).
inline constexpr int Unmapped = 0xFF;

// Display::keyState: the key is held down (the answer is negative), the key is toggled on.
inline constexpr std::int16_t IsDown = static_cast<std::int16_t>(0x8000);
inline constexpr std::int16_t IsToggled = 0x0001;

} // namespace quorin::platform::key
