#pragma once
// Dialog templates as data: the dialog id, its caption and its controls (id,
// kind, text, style flags and where they go). The templates hold no pixel
// coordinates: a control names its grid cell (row, column, spans) inside the
// dialog or inside the group box it belongs to, and the window layer lays the
// cells out. Bitmaps used by dialogs and owner-drawn lists live here too.
#include <string>
#include <vector>

#include "platform/base/resources.h"

namespace res {

using plat::res::Ctl;
namespace cs = plat::res::cs;
using plat::res::ControlDef;
namespace ds = plat::res::ds;
using plat::res::DialogDef;

// The template of `id`; nullptr when there is none.
const DialogDef* findDialog(int id);
// Every template of the resources.
const std::vector<DialogDef>& allDialogs();

using plat::res::BitmapDef;
const BitmapDef* findBitmap(int id);

// The items every colour and marker chooser of the pages gets.
const std::vector<std::string>& colorComboItems();
const std::vector<std::string>& markerComboItems();

// Dialog ids.
constexpr int IDD_ABOUTBOX = 100;
constexpr int IDD_PROGRESS = 193;
constexpr int IDD_PALETTE_SELECT = 149;

} // namespace res
