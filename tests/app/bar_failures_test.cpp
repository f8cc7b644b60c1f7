// A bar whose template the program's resources lack ends the main frame's
// start, and says so in the debug trace only.
#include <gtest/gtest.h>

#include "app/camera.h"
#include "app/support/tavapp_bench.h"
#include "support/resource_faults.h"

namespace {

class BarFailureTest : public TavAppTest {};

TEST_F(BarFailureTest, WithoutTheCameraBarsTemplateTheStartEnds) {
    TraceCapture trace;
    HiddenTemplates hidden({CCameraBar::IDD});
    EXPECT_FALSE(Start());
    EXPECT_NE(trace.text().find("Failed to create dialog bar\n"), std::string::npos) << trace.text();
}

} // namespace
