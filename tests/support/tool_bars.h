#pragma once
// What every tool bar of the program shows: each button its command's drawn
// picture, none a text label.
#include <gtest/gtest.h>

#include <initializer_list>

#include "platform/ui/bar.h"

// Every button of `bar` has its picture, but for the positions of the
// commands in `others` (hosted windows, a check box with its text).
void ExpectEveryButtonDrawn(const plat::ToolBar& bar, const char* name, std::initializer_list<u32> others = {});
