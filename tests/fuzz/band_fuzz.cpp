// Band readers on arbitrary input: the band chunks (10013 with its nested
// 10014 records, and the headerless first-generation form) and the band table
// texts (clipboard form and table file). Damaged input must end in a thrown
// string id, never in a crash, a sanitizer report or an unbounded allocation.
#include <cstdint>
#include <sstream>
#include <string>

#include "common/band.h"
#include "common/bin_strm.h"
#include "common/point.h"
#include "fuzz/support/fuzz_input.h"
#include "platform/base/error.h"

namespace {

// Answers every question with OK and shows nothing.
class QuietUi : public CBandTableUi {
public:
    bool PutClipboardText(plat::Window*, const std::string&) override { return true; }
    Fetch GetClipboardText(plat::Window*, std::string*) override { return Fetch::NoText; }
    bool ShowMessage(int, const std::string&, Box) override { return true; }
};

void exercise(CBandDataArray& bands) {
    // What a document does with bands it has read: fill over its grid, write
    // them back and export them.
    const i32 points = bands.GetPointsPerRecord();
    if (points > (1 << 16)) return;   // records that large cannot come from a small input
    try {
        bands.CheckPointCounts(points);
    } catch (const plat::ErrorId&) {
        return;
    }
    CScanPoints grid;
    grid.SetGrid(points, 1);
    for (i32 i = 0; i < grid.GetCount(); i += 2) grid.SetStatus(i, 0x11);
    bands.InterpolateUnmeasured(grid);
    bands.InterpolateInvalidated(grid);
    std::ostringstream unv;
    std::vector<u16> nodes(static_cast<size_t>(points), 0x1);
    std::vector<std::ostream*> files(static_cast<size_t>(bands.GetFramesPerBand() > 16 ? 16 : bands.GetFramesPerBand()), &unv);
    bands.WriteUnvDatasets(files, 2, nodes);
    bands.FormatClipboardText();
    bands.FormatTable(';');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInput input(data, size);

    // Band chunks: the first array at 0 and, when it says so, a second one
    // directly behind it, as an area-scan file holds them.
    try {
        CBinIStream in(input.path());
        CBandDataArray first;
        first.Init(0, 1, 1, 0, 0, 2);   // what a document sets before reading an old file
        i32 more = 0;
        first.Load(CBinIStream(in), 0, &more);
        exercise(first);
        if (more) {
            CBandDataArray second;
            second.Load(CBinIStream(in), in.GetPosition(), &more);
            exercise(second);
        }
    } catch (const plat::ErrorId&) {
    }

    // Band tables as text.
    QuietUi ui;
    CBandTableUi* previous = SetBandTableUi(&ui);
    const std::string text(reinterpret_cast<const char*>(data), size);
    CBandDataArray fromTable(2, 1, 0, 0, 0, 2);
    fromTable.InsertBandsFromTable(text, -1e30f, 1e30f);
    CBandDataArray fromClip(2, 1, 0, 0, 0, 1);
    fromClip.InsertBandsFromText(text, -1e30f, 1e30f);
    fromClip.ImportTable(input.path(), 0, 1e6f);
    SetBandTableUi(previous);
    return 0;
}
