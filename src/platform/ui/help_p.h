#pragma once
// The help context of a widget that is no window of the layer (a tool button,
// a dialog of the toolkit).
#include <QWidget>

#include "platform/base/types.h"

namespace plat::detail {

void setWidgetHelpContext(QWidget* widget, u32 helpId);
// F1 in a dialog, a property sheet or a dialog of the toolkit opens the
// guide at its section (installed once, with the input watch).
void installDialogHelpKey();

} // namespace plat::detail
