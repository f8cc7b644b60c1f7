/*
 * Checks a grid of scan points, each a record of status, count and level, first in memory and then
 * in three stored forms: the current chunk, the first-generation grid of bare status words, and
 * the previous generation's status bytes. Points are stored row by row, and bit 0x1 of the status
 * marks a selected one. Measurement numbers are a separate map that NumberSelected builds, so it
 * has to run after statuses are set by hand; reading a file does that itself. The file tests build
 * the expected bytes by hand and pass them through temporary files, so the layout is checked byte
 * for byte.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/bin_strm.h"
#include "common/point.h"
#include "platform/base/error.h"
#include "support/test_files.h"

namespace {

using Bytes = std::vector<u8>;

// Both helpers write the low byte first, whatever the byte order of the machine.
void put16(Bytes& b, u16 v) { b.push_back(u8(v)); b.push_back(u8(v >> 8)); }
void put32(Bytes& b, u32 v) { for (int i = 0; i < 4; ++i) b.push_back(u8(v >> (8 * i))); }

// A grid chunk built by hand, with a correct checksum and lengths for
// whatever nx, ny and tail it is given.
Bytes gridChunk(u32 nx, u32 ny, const Bytes& tail) {
    // Eight 32-bit words precede the tail, so records start at byte 32 and the low byte of nx is
    // at 24. The checksum is nx + ny, and the last length counts the 8 bytes of nx and ny plus the
    // tail.
    Bytes b;
    put32(b, 1296);
    put32(b, 10011);
    put32(b, 1296);
    put32(b, nx + ny);
    put32(b, 8);
    put32(b, u32(8 + tail.size()));
    put32(b, nx);
    put32(b, ny);
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
}

Bytes writeGrid(CScanPoints& grid, const char* name) {
    const std::string path = tempPath(name);
    {
        // The inner scope closes the stream, so the whole file is on disk before it is read back.
        CBinOStream out(path);
        grid.Write(out);
    }
    return readFile(path);
}

// Returns what Read returns, the version of the form it found.
i32 readGrid(CScanPoints& grid, const Bytes& bytes, const char* name) {
    const std::string path = tempPath(name);
    writeFile(path, bytes);
    CBinIStream in(path);
    return grid.Read(in);
}

// Gives the id of the error thrown, or 0 if the bytes were accepted. Another kind of exception
// passes through and fails the test.
int readError(const Bytes& bytes) {
    CScanPoints grid;
    try {
        readGrid(grid, bytes, "bad.grid");
    } catch (const plat::ErrorId& e) {
        return e.id();
    }
    return 0;
}

} // namespace

TEST(ScanPoints, MeasurementIndexCountsSelectedPointsInGridOrder) {
    CScanPoints grid;
    grid.SetGrid(3, 2);
    const u16 statuses[] = {0x1, 0x0, 0x11, 0x1, 0x0, 0x21};
    for (int i = 0; i < 6; ++i) grid.SetStatus(i, statuses[i]);
    // Setting statuses does not number the points; this pass does. Unselected points get -1, as do
    // indexes outside the grid.
    grid.NumberSelected();
    const i32 expected[] = {0, -1, 1, 2, -1, 3};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(grid.GetMeasurementIndex(i), expected[i]) << i;
    EXPECT_EQ(grid.GetSelectedCount(), 4);
    EXPECT_EQ(grid.GetMeasurementIndex(6), -1);
    EXPECT_EQ(grid.GetMeasurementIndex(-1), -1);
}

// Several statuses match more than one rule, which fixes the order. 0x61 has the trigger bit 0x20
// as well but reads "Overrange", 0x91 has the valid bit 0x10 but reads "Low Sig. Lev.", and in
// 0x1FD the bit 0x4 wins over all the others.
TEST(ScanPoints, StatusTextTakesTheFirstMatchingRule) {
    const struct { u16 status; const char* text; } cases[] = {
        {0x0, "Not selected"}, {0x61, "Overrange"},     {0x21, "Trigger failed"},
        {0x121, "Frames inval."}, {0x91, "Low Sig. Lev."}, {0x24, "Invalidated"},
        {0x11, "Valid"},        {0x1, "Not measured"},  {0x8, "Unknown"},
        {0x1FD, "Invalidated"},
    };
    for (const auto& c : cases) EXPECT_EQ(CScanPoints::StatusText(c.status), c.text) << c.status;
}

TEST(ScanPoints, SizingKeepsRecordsOnlyForTheSameCount) {
    CScanPoints grid(4);
    grid.SetStatus(2, 0x11);
    grid.SetSize(4);
    EXPECT_EQ(grid.GetStatus(2), 0x11);
    // Four points in a new shape are still four points, so the records stay; five points start
    // afresh with status 0.
    grid.SetGrid(2, 2);
    EXPECT_EQ(grid.GetStatus(2), 0x11);
    grid.SetGrid(5, 1);
    EXPECT_EQ(grid.GetStatus(2), 0);
    grid.SetSize(-3);
    EXPECT_EQ(grid.GetCount(), 0);
    grid.SetGrid(0x10000, 0x10000);   // product does not fit: empty grid
    EXPECT_EQ(grid.GetCount(), 0);
}

TEST(ScanPoints, AssignmentCopiesRecordsButNotTheIndexMap) {
    CScanPoints a;
    a.SetGrid(2, 1);
    a.SetStatus(1, 0x11);
    a.NumberSelected();
    CScanPoints b;
    b = a;
    EXPECT_EQ(b.GetNx(), 2);
    EXPECT_EQ(b.GetStatus(1), 0x11);
    // The copy has no numbering until NumberSelected runs on it. Point 1 then gets number 0, as
    // point 0 is not selected.
    EXPECT_EQ(b.GetSelectedCount(), 0);
    b.NumberSelected();
    EXPECT_EQ(b.GetMeasurementIndex(1), 0);
}

TEST(ScanPoints, DataFlagOfInvalidTouchesOnlyFailedPoints) {
    CScanPoints grid;
    grid.SetGrid(3, 1);
    grid.SetStatus(0, 0x21);
    grid.SetStatus(1, 0x11);
    grid.SetStatus(2, 0x19);
    // Bit 0x8 is the data flag: 0x21 becomes 0x29 and goes back again, while the valid points keep
    // theirs as it was, set in 0x19 and clear in 0x11.
    grid.SetDataFlagOfInvalid(true);
    EXPECT_EQ(grid.GetStatus(0), 0x29);
    EXPECT_EQ(grid.GetStatus(1), 0x11);
    grid.SetDataFlagOfInvalid(false);
    EXPECT_EQ(grid.GetStatus(0), 0x21);
    EXPECT_EQ(grid.GetStatus(2), 0x19);
}

// What a copy of the records has to look at to catch up: the cells given a
// status or handed out for writing since the last look, every cell after a
// change of the whole grid, nothing after reading alone.
TEST(ScanPoints, ChangedBoxCoversTheCellsWrittenSinceTheLastLook) {
    // A box is given as x0, x1, y0, y1 with both ends included, and cell numbers are y * 5 + x.
    struct Case {
        const char* what;
        void (*change)(CScanPoints&);
        CScanPoints::CellBox box;
    };
    using Box = CScanPoints::CellBox;
    const Case cases[] = {
        {"nothing", [](CScanPoints&) {}, Box{}},
        {"reads only",
         [](CScanPoints& g) {
             // The const reference matters: Record on a writable grid hands the cell out for
             // writing and marks it as changed, even if it is only read.
             const CScanPoints& read = g;
             (void)read.Record(7);
             (void)g.GetStatus(8);
         },
         Box{}},
        {"one status", [](CScanPoints& g) { g.SetStatus(2 * 5 + 3, SPS_SELECTED); }, Box{3, 3, 2, 2}},
        {"a column's records",
         [](CScanPoints& g) {
             for (i32 y = 0; y < 4; ++y) g.Record(y * 5 + 1).count = 2;
         },
         Box{1, 1, 0, 3}},
        {"two far cells", [](CScanPoints& g) {
             // The status was 0 already, yet the cell counts as written. One box has to hold both
             // cells, (4, 0) and (0, 3), so it grows to the whole grid.
             g.SetStatus(0 * 5 + 4, 0);
             g.Record(3 * 5 + 0).level = 9;
         },
         Box{0, 4, 0, 3}},
        {"resized", [](CScanPoints& g) { g.SetGrid(3, 2); }, Box{0, 2, 0, 1}},
        {"assigned", [](CScanPoints& g) { g = CScanPoints(g); }, Box{0, 4, 0, 3}},
        {"data flags", [](CScanPoints& g) { g.SetDataFlagOfInvalid(true); }, Box{0, 4, 0, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CScanPoints grid;
        grid.SetGrid(5, 4);
        // SetGrid marks every cell, so that box is taken first; otherwise each case would report
        // the full grid.
        grid.TakeChangedBox();
        c.change(grid);
        const Box box = grid.TakeChangedBox();
        // Bounds are compared only for boxes that hold something, as those of an empty box carry
        // no meaning.
        EXPECT_EQ(box.IsEmpty(), c.box.IsEmpty());
        if (!c.box.IsEmpty()) {
            EXPECT_EQ(box.x0, c.box.x0);
            EXPECT_EQ(box.x1, c.box.x1);
            EXPECT_EQ(box.y0, c.box.y0);
            EXPECT_EQ(box.y1, c.box.y1);
        }
        // Looked at: the next box starts empty.
        EXPECT_TRUE(grid.TakeChangedBox().IsEmpty());
    }
}

TEST(ScanPointsFile, CurrentChunkLayoutRoundTripsAndMarksValidPoints) {
    CScanPoints grid;
    grid.SetGrid(3, 2);
    for (int i = 0; i < 6; ++i) {
        // Point 4 is the one that is not valid, so reading back must leave its status alone.
        grid.Record(i).status = u16(i == 4 ? 0x21 : 0x11);
        grid.Record(i).count = u16(10 + i);
        grid.Record(i).level = u16(0x100 * i);
    }
    const Bytes bytes = writeGrid(grid, "a.grid");
    Bytes tail;
    for (int i = 0; i < 6; ++i) {
        put16(tail, u16(i == 4 ? 0x21 : 0x11));
        put16(tail, u16(10 + i));
        put16(tail, u16(0x100 * i));
    }
    EXPECT_EQ(bytes, gridChunk(3, 2, tail));
    // The grid keeps where its records went, and a grid read keeps where it found them.
    const i32 at = grid.GetRecordPosition();
    ASSERT_GT(at, 0);
    ASSERT_LE(size_t(at) + tail.size(), bytes.size());
    EXPECT_EQ(Bytes(bytes.begin() + at, bytes.begin() + at + i32(tail.size())), tail);

    CScanPoints back;
    EXPECT_EQ(back.GetRecordPosition(), -1);
    EXPECT_EQ(readGrid(back, bytes, "a.grid"), 1296);
    EXPECT_EQ(back.GetRecordPosition(), at);
    EXPECT_EQ(back.GetNx(), 3);
    EXPECT_EQ(back.GetNy(), 2);
    EXPECT_EQ(back.GetStatus(0), 0x19);   // valid points get "has data"
    EXPECT_EQ(back.GetStatus(4), 0x21);
    EXPECT_EQ(back.Record(5).count, 15);
    EXPECT_EQ(back.Record(5).level, 0x500);
    EXPECT_EQ(back.GetSelectedCount(), 6);
    EXPECT_EQ(back.GetMeasurementIndex(5), 5);

    // Written back, only the added data flags differ.
    CScanPoints again;
    again = back;
    // Reading added 0x8 to the valid points, so the flag is taken off before comparing with the
    // first file.
    for (int i = 0; i < 6; ++i) again.Record(i).status &= u16(~0x8);
    EXPECT_EQ(writeGrid(again, "b.grid"), bytes);
}

TEST(ScanPointsFile, FirstGenerationGridIsReadAndWrittenBackInItsForm) {
    Bytes old;
    put32(old, 20);   // no version word: the first u32 is nx
    put32(old, 2);
    // Of 40 points 14 are valid, 13 have 0x81 and 13 are not selected, which makes the 27 selected
    // ones below.
    for (int i = 0; i < 40; ++i) put16(old, u16(i % 3 == 0 ? 0x11 : (i % 3 == 1 ? 0x81 : 0x0)));
    CScanPoints grid;
    EXPECT_EQ(readGrid(grid, old, "old.grid"), 1280);
    EXPECT_EQ(grid.GetFileVersion(), 1280);
    EXPECT_EQ(grid.GetNx(), 20);
    EXPECT_EQ(grid.GetCount(), 40);
    EXPECT_EQ(grid.GetStatus(0), 0x19);
    // This form holds no counts or levels, so they are derived from the status: 1 and 256 for a
    // valid point, 0 and 0 for 0x81.
    EXPECT_EQ(grid.Record(0).count, 1);
    EXPECT_EQ(grid.Record(0).level, 256);
    EXPECT_EQ(grid.Record(1).count, 0);
    EXPECT_EQ(grid.Record(1).level, 0);
    EXPECT_EQ(grid.GetSelectedCount(), 27);

    for (int i = 0; i < 40; ++i) grid.Record(i).status &= u16(~0x8);
    // The grid remembers the form it was read in and is written the same way until ResetVersion
    // switches it to the current chunk.
    EXPECT_EQ(writeGrid(grid, "old2.grid"), old);
    EXPECT_EQ(grid.GetRecordPosition(), -1);   // status words only, no records
    grid.ResetVersion();
    EXPECT_EQ(writeGrid(grid, "new.grid").size(), 24u + 8 + 40 * 6);
}

TEST(ScanPointsFile, DamagedSizesAreRejected) {
    // Six bytes per record, so this is a matching tail for 3 x 2 and too short for the 4 x 2 case,
    // which needs 48.
    const Bytes sixRecords(36, 0);
    const struct { const char* what; Bytes bytes; } cases[] = {
        {"product overflows i32", gridChunk(0x10000, 0x10000, {})},
        {"product wraps to a small count", gridChunk(0x10001, 0x10000, {})},
        {"negative nx", gridChunk(0xFFFFFFFE, 3, sixRecords)},
        {"zero nx with rows", gridChunk(0, 3, sixRecords)},
        {"tail shorter than the grid", gridChunk(4, 2, sixRecords)},
        {"truncated tail", [&] { Bytes b = gridChunk(3, 2, sixRecords); b.resize(b.size() - 1); return b; }()},
        {"wrong checksum", [&] { Bytes b = gridChunk(3, 2, sixRecords); b[24] = 4; return b; }()},
        {"old form too short", [] { Bytes b; put32(b, 20); put32(b, 2); b.resize(8 + 79); return b; }()},
        {"old form huge", [] { Bytes b; put32(b, 1000); put32(b, 0x7FFFFFFF); return b; }()},
    };
    // The sizes must be checked before they are multiplied in 32 bits: 0x10001 * 0x10000 would
    // wrap to 65536. The checksum case changes nx to 4 while the stored sum stays 5, and the short
    // old form has 79 of its 80 status bytes.
    for (const auto& c : cases) EXPECT_EQ(readError(c.bytes), 5027) << c.what;

    // Zero by zero is a valid empty grid, unlike zero columns with three rows above.
    CScanPoints empty;
    EXPECT_EQ(readGrid(empty, gridChunk(0, 0, {}), "empty.grid"), 1296);
    EXPECT_EQ(empty.GetCount(), 0);
}

TEST(ScanPointsFile, PreviousGenerationStatusBytesAreConverted) {
    const Bytes bytes = {0x14, 0x40, 0x11, 0x01, 0x91, 0x00};
    const std::string path = tempPath("prev.bin");
    writeFile(path, bytes);
    CBinIStream in(path);
    CScanPoints grid;
    // The bytes carry no sizes, so the caller supplies them. Bits are translated, not copied: 0x40
    // becomes 0x61, which is selected, and 0x14 becomes 0x24, which is not, leaving four selected
    // points.
    grid.ConvertPrev(in, 3, 2);
    const struct { u16 status, count, level; } expected[] = {
        {0x24, 1, 256}, {0x61, 0, 256}, {0x19, 1, 256}, {0x01, 0, 256}, {0x99, 1, 0}, {0x00, 0, 256},
    };
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(grid.GetStatus(i), expected[i].status) << i;
        EXPECT_EQ(grid.Record(i).count, expected[i].count) << i;
        EXPECT_EQ(grid.Record(i).level, expected[i].level) << i;
    }
    EXPECT_EQ(grid.GetSelectedCount(), 4);

    // A fresh stream starts at the first byte again, so the failure comes from asking for eight
    // bytes, not from the earlier read.
    CBinIStream again(path);
    CScanPoints tooBig;
    try {
        tooBig.ConvertPrev(again, 4, 2);
        ADD_FAILURE() << "8 status bytes read from a 6-byte file";
    } catch (const plat::ErrorId& e) {
        EXPECT_EQ(e.id(), 5027);
    }
}
