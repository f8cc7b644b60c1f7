/*
 * Checks the buttons of a tool bar for pictures, passing over command 0 and the excepted commands.
 */
#include "support/tool_bars.h"

#include <algorithm>

void ExpectEveryButtonDrawn(const plat::ToolBar& bar, const char* name, std::initializer_list<u32> others) {
    int drawn = 0;
    for (int i = 0; i < bar.buttonCount(); ++i) {
        const u32 command = bar.commandOf(i);
        if (command == 0 || std::find(others.begin(), others.end(), command) != others.end()) continue;
        EXPECT_TRUE(bar.buttonHasPicture(i)) << name << " button " << i << " (command 0x" << std::hex << command << ")";
        ++drawn;
    }
    // Without this, a bar with no button left to check would pass.
    EXPECT_GT(drawn, 0) << name;
}
