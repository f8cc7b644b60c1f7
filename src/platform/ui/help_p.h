#pragma once
// The help context of a widget that is no window of the layer (a tool button).
#include <QWidget>

#include "platform/base/types.h"

namespace plat::detail {

void setWidgetHelpContext(QWidget* widget, u32 helpId);

} // namespace plat::detail
