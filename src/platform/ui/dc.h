#pragma once
// Device contexts live with the drawing layer.
#include "platform/gdi/dc.h"
