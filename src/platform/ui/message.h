#pragma once
// Message numbers, their two parameters and the input codes that go with them.
// A window receives every message through Window::windowProc; the numbers
// below the application range are the framework's own and are turned into
// calls of the window's virtual handlers. The program's own messages start at
// msg::App (0x1400).
#include <cstdint>

#include "platform/base/types.h"

namespace plat {

using WParam = std::uintptr_t;
using LParam = std::intptr_t;
using LResult = std::intptr_t;

namespace msg {
constexpr u32 Create = 0x0001;
constexpr u32 Destroy = 0x0002;
constexpr u32 Move = 0x0003;
constexpr u32 Size = 0x0005;          // wParam: size type, lParam: packSize(cx, cy)
constexpr u32 Activate = 0x0006;
constexpr u32 SetFocus = 0x0007;
constexpr u32 KillFocus = 0x0008;
constexpr u32 Paint = 0x000F;
constexpr u32 Close = 0x0010;
constexpr u32 Quit = 0x0012;
constexpr u32 EraseBackground = 0x0014;
constexpr u32 ShowWindow = 0x0018;
constexpr u32 SetCursor = 0x0020;
constexpr u32 KeyDown = 0x0100;       // wParam: key code
constexpr u32 KeyUp = 0x0101;
constexpr u32 Char = 0x0102;          // wParam: character (Unicode code point)
constexpr u32 Command = 0x0111;       // wParam: command id, lParam: 0
constexpr u32 Timer = 0x0113;         // wParam: timer id
constexpr u32 MouseMove = 0x0200;     // wParam: mouse flags, lParam: packPoint(x, y)
constexpr u32 LButtonDown = 0x0201;
constexpr u32 LButtonUp = 0x0202;
constexpr u32 LButtonDblClk = 0x0203;
constexpr u32 RButtonDown = 0x0204;
constexpr u32 RButtonUp = 0x0205;
constexpr u32 RButtonDblClk = 0x0206;
constexpr u32 MButtonDown = 0x0207;
constexpr u32 MButtonUp = 0x0208;
constexpr u32 MButtonDblClk = 0x0209;
constexpr u32 CaptureChanged = 0x0215;
constexpr u32 PaletteChanged = 0x0311;
constexpr u32 App = 0x1400;           // first message number of the program's own
} // namespace msg

// Size types of msg::Size / Window::onSize.
enum class SizeType : u32 { Restored = 0, Minimized = 1, Maximized = 2 };

// Flags delivered with mouse messages (and readable during key messages).
namespace mk {
constexpr u32 LButton = 0x0001;
constexpr u32 RButton = 0x0002;
constexpr u32 Shift = 0x0004;
constexpr u32 Control = 0x0008;
constexpr u32 MButton = 0x0010;
} // namespace mk

// Virtual key codes. Letters and digits are their upper-case ASCII codes.
namespace key {
constexpr u32 Back = 0x08, Tab = 0x09, Return = 0x0D, Shift = 0x10, Control = 0x11, Alt = 0x12;
constexpr u32 Escape = 0x1B, Space = 0x20, PageUp = 0x21, PageDown = 0x22, End = 0x23, Home = 0x24;
constexpr u32 Left = 0x25, Up = 0x26, Right = 0x27, Down = 0x28, Insert = 0x2D, Delete = 0x2E;
constexpr u32 F1 = 0x70, F2 = 0x71, F3 = 0x72, F4 = 0x73, F5 = 0x74, F6 = 0x75, F7 = 0x76, F8 = 0x77;
constexpr u32 F9 = 0x78, F10 = 0x79, F11 = 0x7A, F12 = 0x7B;
constexpr u32 Add = 0x6B, Subtract = 0x6D;
} // namespace key

// Modifier set of accelerators and key events.
namespace mod {
constexpr u32 Shift = 0x04;
constexpr u32 Control = 0x08;
constexpr u32 Alt = 0x10;
} // namespace mod

constexpr LParam packPoint(int x, int y) { return LParam(u32(u16(i16(x))) | (u32(u16(i16(y))) << 16)); }
constexpr int xOf(LParam l) { return i16(u16(u32(l) & 0xFFFF)); }
constexpr int yOf(LParam l) { return i16(u16(u32(l) >> 16)); }

} // namespace plat
