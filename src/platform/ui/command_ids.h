#pragma once
// Command ids the framework itself knows (File, Edit, Window, Help and the
// application commands). The program's own commands lie below 0xE000.
#include "platform/base/types.h"

namespace plat::cmd {
constexpr u32 FileNew = 0xE100;
constexpr u32 FileOpen = 0xE101;
constexpr u32 FileClose = 0xE102;
constexpr u32 FileSave = 0xE103;
constexpr u32 FileSaveAs = 0xE104;
constexpr u32 FilePageSetup = 0xE105;
constexpr u32 FilePrintSetup = 0xE106;
constexpr u32 FilePrint = 0xE107;
constexpr u32 FilePrintDirect = 0xE108;
constexpr u32 FilePrintPreview = 0xE109;
constexpr u32 FileMruFirst = 0xE110;   // recent file 1 .. 16
constexpr u32 FileMruLast = 0xE11F;
constexpr u32 EditClear = 0xE120;
constexpr u32 EditCopy = 0xE122;
constexpr u32 EditCut = 0xE123;
constexpr u32 EditPaste = 0xE125;
constexpr u32 EditSelectAll = 0xE12A;
constexpr u32 EditUndo = 0xE12B;
constexpr u32 WindowNew = 0xE130;
constexpr u32 WindowArrange = 0xE131;
constexpr u32 WindowCascade = 0xE132;
constexpr u32 WindowTileHorz = 0xE133;
constexpr u32 WindowTileVert = 0xE134;
// The Window menu's entries for the open MDI children, the first nine.
constexpr u32 WindowFirstChild = 0xFF00;
constexpr u32 WindowLastChild = 0xFF08;
constexpr u32 AppAbout = 0xE140;
constexpr u32 AppExit = 0xE141;
constexpr u32 HelpIndex = 0xE142;
constexpr u32 HelpFinder = 0xE143;
constexpr u32 HelpUsing = 0xE144;
constexpr u32 ContextHelp = 0xE145;
constexpr u32 Help = 0xE146;
constexpr u32 DefaultHelp = 0xE147;
// The status-bar panes of the keyboard's locks: each shows while its lock is on.
constexpr u32 IndicatorCaps = 0xE701;
constexpr u32 IndicatorNum = 0xE702;
constexpr u32 IndicatorScrl = 0xE703;
constexpr u32 ViewToolbar = 0xE800;
constexpr u32 ViewStatusBar = 0xE801;
} // namespace plat::cmd
