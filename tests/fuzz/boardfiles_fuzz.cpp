// The files the acquisition boards load from the program folder, on
// arbitrary bytes: the first input byte chooses the file, the rest is its
// content, and the other files are the good ones the build writes.
//   0: "dspc30_1.out" (PC430 DSP program)   1: "tavfir2.bin" (FIR filter)
//   2: "BOOT.BIN" (XR470 boot code)        3: "XR470LIB.BIN" (program records)
//   4: "XR470RIP.TXT" (correction factors)
// The board boots against its simulator on a virtual clock. A damaged file
// must end in a thrown string id (with its message box) or, for the
// correction factors, in factors inside their range; never in a crash or a
// read outside the file.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/adcdatel.h"
#include "acquisition/adcstac.h"
#include "fuzz/support/fuzz_input.h"
#include "platform/base/error.h"
#include "platform/devices/driver.h"
#include "platform/system/clock.h"
#include "simulator/board_files.h"
#include "simulator/rig.h"
#include "simulator/sim_pc430.h"
#include "simulator/sim_xr470.h"

namespace {

const char* const kFiles[] = {sim::kDspProgramFile, sim::kFir2File, sim::kXrBootFile, sim::kXrLibraryFile,
                              sim::kXrRippleFile};

void bootPc430(const std::string& dir, sim::Rig& rig) {
    auto board = std::make_shared<sim::SimPc430>(sim::Pc430Options(), &rig);
    plat::registerDriver(sim::SimPc430::kDeviceName, board);
    ignoringErrors([&] {
        CAdcPc430 b(CAdc::BOARD_NONE);
        b.m_nBoardType = CAdc::BOARD_PC430;
        b.m_strProgramDir = dir;
        ignoringErrors([&] { b.InitBoard(); });
        b.m_nOversampling = 2;
        b.LoadFirCoefficients();
        fuzzRequire(b.m_nFirLength >= 1);
    });
    plat::unregisterDriver(sim::SimPc430::kDeviceName);
}

void bootXr470(const std::string& dir, sim::Rig& rig) {
    auto board = std::make_shared<sim::SimXr470>(sim::Xr470Options(), &rig);
    plat::registerDriver(sim::SimXr470::kDeviceName, board);
    ignoringErrors([&] {
        CAdcXr470 b(CAdc::BOARD_NONE);
        b.m_nBoardType = CAdc::BOARD_XR470;
        b.m_strProgramDir = dir;
        ignoringErrors([&] { b.Open(); });
        b.LoadRippleTable();
        // Every factor is one the file may hold (0.97 to 1.01) or the neutral 1.
        fuzzRequire(b.m_correctionTable.GetSize() == CAdcXr470::kRippleEntries);
        for (i32 i = 0; i < CAdcXr470::kRippleEntries; ++i)
            fuzzRequire(b.m_correctionTable[i] >= 0.97f && b.m_correctionTable[i] <= 1.01f);
    });
    plat::unregisterDriver(sim::SimXr470::kDeviceName);
}

// The good board files, written once per process (making them is most of
// the work), and the bytes of each file an input replaces.
const std::vector<std::vector<u8>>& goodFiles(const std::string& dir) {
    static const std::vector<std::vector<u8>> files = [&] {
        fuzzRequire(sim::writeBoardFiles(dir));
        std::vector<std::vector<u8>> bytes;
        for (const char* name : kFiles) {
            std::ifstream in(dir + name, std::ios::binary);
            bytes.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        return bytes;
    }();
    return files;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int which = data[0] % 5;
    const FuzzInput input(data + 1, size - 1, "unused.bin");
    const std::string dir = FuzzInput::folder() + "boards/";
    const std::vector<u8>& good = goodFiles(dir)[size_t(which)];
    const std::string file = std::string("boards/") + kFiles[which];
    FuzzInput::writeFile(file, data + 1, size - 1);

    plat::Clock::setVirtual(true, plat::Clock::fromMs(20000));
    // The simulated station the boards belong to: made once (its plate is a
    // good part of the work); booting does not change it.
    static sim::Rig rig;
    if (which <= 1) bootPc430(dir, rig);
    else bootXr470(dir, rig);
    FuzzInput::writeFile(file, good.data(), good.size());
    return 0;
}
