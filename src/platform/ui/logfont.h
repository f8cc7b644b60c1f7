#pragma once
// The logical font lives with the drawing layer.
#include "platform/gdi/logfont.h"
