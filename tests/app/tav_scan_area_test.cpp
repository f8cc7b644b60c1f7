// Area scans on the simulated station, run through the program's commands on
// the virtual clock.
#include <gtest/gtest.h>

#include <cmath>

#include "acquisition/adcboard.h"
#include "app/resource.h"
#include "app/support/doc_fixture.h"
#include "app/support/scan_bench.h"
#include "app/tavdoc.h"
#include "platform/system/clock.h"
#include "platform/system/sysinfo.h"
#include "simulator/rig.h"
#include "simulator/station.h"
#include "support/test_files.h"

using plat::Clock;

namespace {

using AreaScanTest = ScanTest;

TEST_F(AreaScanTest, Explore) {
    EnterAcquisition(false, 5, 4);
    Configure(FftSetup{});
    Excite();
    const std::string path = tempPath("scan.arz");
    const i64 t0 = Clock::now();
    ASSERT_TRUE(RunScan(path));
    printf("virtual %f s\n", double(Clock::now() - t0) / 1e7);
    for (int i = 0; i < Grid().GetCount(); ++i) printf("%d: %x %d %x\n", i, Grid().Record(i).status, Grid().Record(i).count, Grid().Record(i).level);
    for (int y = 0; y < ny; ++y) for (int x = 0; x < nx; ++x) { auto p = AimedPoint(x, y); printf("(%d,%d) -> %f %f level %f\n", x, y, p.x, p.y, sim::rig().signalLevel(p)); }
}

} // namespace
