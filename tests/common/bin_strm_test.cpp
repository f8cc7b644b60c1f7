/*
 * Checks the record format that CBinOStream writes and CBinIStream reads back, and how damage to
 * it is reported. A record is a 24-byte header, a checked part whose summed fields make up the
 * stored checksum, and an optional tail. Writers go through WriteChunkBegin, fields,
 * WriteChunkEnd, tail and WriteChunkTail; readers mirror that with ReadChunkEnd and SkipChunkTail.
 * Copies of a stream share file and position but keep their own chunk state, which is what makes
 * nested records work. Failures are thrown, and errorOf turns them into an id, with 0 for none.
 */
#include "common/bin_strm.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/base/error.h"
#include "support/errors.h"
#include "support/test_files.h"

#include <csignal>
#include <sys/resource.h>

namespace {

// Builds the file name from the running test, so different tests do not write to the same file; it
// therefore has to be called inside a test. Parameterized names contain a slash, which would point
// into a missing directory: "FieldAddsExactlyItsValue/I16Positive" becomes
// "FieldAddsExactlyItsValue_I16Positive.bin". The suffix serves tests that need a second file.
std::string testPath(const char* suffix = "") {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name)
        if (c == '/') c = '_';
    return (std::filesystem::temp_directory_path() / (name + suffix + ".bin")).string();
}



// Goes through memcpy because records may start at odd offsets, such as 33 in the layout test. The
// caller keeps offset + 4 within the buffer.
u32 wordAt(const std::vector<u8>& bytes, size_t offset) {
    u32 v;
    std::memcpy(&v, bytes.data() + offset, 4);
    return v;
}

void setWord(std::vector<u8>& bytes, size_t offset, u32 v) {
    std::memcpy(bytes.data() + offset, &v, 4);
}

// --- Checksum rule ---------------------------------------------------------

struct SumCase {
    // Becomes part of the test name, so it may hold letters, digits and underscores but no blanks.
    const char* name;
    std::function<void(CBinOStream&)> write;
    std::function<void(CBinIStream&)> read;   // reads the field back, summed
    // Expected checksum, modulo 2^32.
    u32 sum;
};

// googletest finds this overload by argument type and prints the name in place of the object's
// bytes.
void PrintTo(const SumCase& c, std::ostream* os) { *os << c.name; }

class ChecksumRule : public ::testing::TestWithParam<SumCase> {};

// Compares the sum in three places: running in the writer, stored in the file, and running in the
// reader.
TEST_P(ChecksumRule, FieldAddsExactlyItsValue) {
    const SumCase& c = GetParam();
    const std::string path = testPath();
    {
        CBinOStream out(path);
        ASSERT_TRUE(out.IsOpen());
        out.WriteChunkBegin(kFormatVersion1296, CHUNK_FRAMES, kFormatVersion1296);
        c.write(out);
        // These bytes count towards the length of the checked part though not towards its sum.
        out.WriteBytes("text", 4);   // raw blocks add nothing
        EXPECT_EQ(out.GetChecksum(), c.sum);
        out.WriteChunkEnd();
        out.WriteChunkTail();
    }
    const std::vector<u8> bytes = readFile(path);
    // The checksum is the fourth header word, at offset 12.
    EXPECT_EQ(wordAt(bytes, 12), c.sum);

    CBinIStream in(path);
    in.ReadChunkBegin32(CHUNK_FRAMES, kFormatVersion1296);
    c.read(in);
    EXPECT_EQ(in.GetChecksum(), c.sum);
    // Steps over the four raw bytes, so that ReadChunkEnd finds the reader at the end of the
    // checked part.
    in.Skip(4);
    EXPECT_EQ(errorOf([&] { in.ReadChunkEnd(); }), 0);
}

// Short fields are widened to 32 bits before they are added: the signed -1 becomes 0xFFFFFFFF, the
// unsigned 0xFFFF stays 0x0000FFFF. Floating-point values add their bit patterns, a double as two
// words: 1.0 is 0x3FF00000 plus 0. Sums wrap, so 0xFFFFFFFF + 3 gives 2. A field written with
// false has to be read with false as well, or the two sums drift apart.
const SumCase kSumCases[] = {
    {"I16MinusOne", [](CBinOStream& o) { o.WriteI16(-1); }, [](CBinIStream& i) { EXPECT_EQ(i.ReadI16(), -1); }, 0xFFFFFFFFu},
    {"I16Positive", [](CBinOStream& o) { o.WriteI16(0x7FFF); }, [](CBinIStream& i) { EXPECT_EQ(i.ReadI16(), 0x7FFF); }, 0x7FFFu},
    {"U16PhaseFFFF", [](CBinOStream& o) { o.WriteU16(0xFFFF); }, [](CBinIStream& i) { EXPECT_EQ(i.ReadU16(), 0xFFFF); }, 0x0000FFFFu},
    {"I32Negative", [](CBinOStream& o) { o.WriteI32(-2); }, [](CBinIStream& i) { EXPECT_EQ(i.ReadI32(), -2); }, 0xFFFFFFFEu},
    {"FloatBits", [](CBinOStream& o) { o.WriteFloat(1.0f); }, [](CBinIStream& i) { EXPECT_EQ(i.ReadFloat(), 1.0f); }, 0x3F800000u},
    {"DoubleOne", [](CBinOStream& o) { o.WriteDouble(1.0); }, [](CBinIStream& i) { EXPECT_EQ(i.ReadDouble(), 1.0); }, 0x3FF00000u},
    // Low word plus high word, wrapping: 0x00000002 + 0xFFFFFFFF.
    {"DoubleWordsWrap",
     [](CBinOStream& o) { o.WriteDouble(std::bit_cast<double>(u64{0xFFFFFFFF00000002})); },
     [](CBinIStream& i) { EXPECT_EQ(std::bit_cast<u64>(i.ReadDouble()), 0xFFFFFFFF00000002u); }, 1u},
    {"U32Wraps",
     [](CBinOStream& o) { o.WriteU32(0xFFFFFFFF); o.WriteU32(3); },
     [](CBinIStream& i) { i.ReadU32(); i.ReadU32(); }, 2u},
    {"UnsummedFieldsAddNothing",
     [](CBinOStream& o) { o.WriteU32(7, false); o.WriteDouble(2.0, false); o.WriteI16(-1, false); o.WriteU32(5); },
     [](CBinIStream& i) { i.ReadU32(false); i.ReadDouble(false); i.ReadI16(false); i.ReadU32(); }, 5u},
};

INSTANTIATE_TEST_SUITE_P(Fields, ChecksumRule, ::testing::ValuesIn(kSumCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Layout, tails, version words -----------------------------------------

TEST(BinStream, RecordLayoutWithAndWithoutTail) {
    const std::string path = testPath();
    {
        CBinOStream out(path);
        // The first argument lands in header word 0, the chunk id in word 4 and the last argument
        // in word 8, as the checks on the raw bytes show.
        out.WriteChunkBegin(kFormatVersion1312, CHUNK_BAND_ARRAY, kFormatVersion1296);
        out.WriteU32(10);
        out.WriteChunkEnd();
        out.WriteBytes("tail!", 5);
        // Needed even when no tail was written, as for the second record below: length2 then
        // equals length.
        out.WriteChunkTail();
        out.WriteChunkBegin(kFormatVersion1296, CHUNK_FRAMES, kFormatVersion1296);
        out.WriteI32(-3);
        out.WriteChunkEnd();
        out.WriteChunkTail();
    }
    const std::vector<u8> b = readFile(path);
    // The first record takes 24 + 4 + 5 = 33 bytes, so the second starts at offset 33.
    ASSERT_EQ(b.size(), 24u + 4 + 5 + 24 + 4);
    EXPECT_EQ(wordAt(b, 0), 1312u);
    EXPECT_EQ(wordAt(b, 4), 10013u);
    EXPECT_EQ(wordAt(b, 8), 1296u);
    EXPECT_EQ(wordAt(b, 12), 10u);
    EXPECT_EQ(wordAt(b, 16), 4u);   // length: checked part
    EXPECT_EQ(wordAt(b, 20), 9u);   // length2: checked part and tail
    EXPECT_EQ(wordAt(b, 33 + 16), 4u);
    EXPECT_EQ(wordAt(b, 33 + 20), 4u);   // no tail: length2 == length

    CBinIStream in(path);
    // Returns the version from word 0, which here differs from the 1296 in word 8.
    EXPECT_EQ(in.ReadChunkBegin32(CHUNK_BAND_ARRAY, kFormatVersion1312), kFormatVersion1312);
    EXPECT_EQ(in.ReadU32(), 10u);
    in.ReadChunkEnd();
    // Jumps by length2, so a reader need not know what the tail contains: 24 + 9 = 33.
    in.SkipChunkTail();
    EXPECT_EQ(in.GetPosition(), 33);
    // The 16-bit-first form sees 1296 as a 16-bit word and re-reads it as 32 bits.
    EXPECT_EQ(in.ReadChunkBegin(CHUNK_FRAMES, kFormatVersion1296), kFormatVersion1296);
    EXPECT_TRUE(in.HasHeader());
    EXPECT_EQ(in.GetPosition(), 33 + 24);
    EXPECT_EQ(in.ReadI32(), -3);
    in.ReadChunkEnd();
    in.SkipChunkTail();
    EXPECT_EQ(in.GetPosition(), static_cast<i32>(b.size()));
}

// Headerless records: a 16-bit version word and the body, nothing else.
TEST(BinStream, HeaderlessVersionWords) {
    const std::string path = testPath();
    for (u16 version : {u16{0}, u16{1}, u16{1280}}) {
        SCOPED_TRACE(version);
        {
            CBinOStream out(path);
            // Written unsummed, as a bare word in front of the body.
            out.WriteU16(version, false);
            out.WriteI32(42);
            out.WriteU32(0xDEAD);   // the next record, not read
        }
        CBinIStream in(path);
        EXPECT_EQ(in.ReadChunkBegin(CHUNK_ACQ_SETTINGS, kFormatVersion1296), version);
        EXPECT_FALSE(in.HasHeader());
        // Just the version word has been consumed; the body follows directly.
        EXPECT_EQ(in.GetPosition(), 2);
        EXPECT_EQ(in.ReadI32(), 42);
        in.ReadChunkEnd();   // nothing to check, nothing to skip
        in.SkipChunkTail();
        EXPECT_EQ(in.GetPosition(), 6);
        // The file holds 2 + 4 + 4 bytes and the position is 6. Without a header there is no chunk
        // end that could stop the reader earlier.
        EXPECT_EQ(in.Remaining(), 4);   // the file bounds a headerless record
    }
    // A directory of the first generation has a 32-bit word and no header either.
    {
        CBinOStream out(path);
        out.WriteU32(kFormatVersion1280);
        out.WriteU32(0x100);
    }
    CBinIStream in(path);
    // The word 1280 comes back as the version, and the next read starts right behind it at offset
    // 4.
    EXPECT_EQ(in.ReadChunkBegin32(CHUNK_AREA_DIRECTORY, kFormatVersion1312), kFormatVersion1280);
    EXPECT_FALSE(in.HasHeader());
    EXPECT_EQ(in.ReadU32(), 0x100u);
}

// --- Damaged records -------------------------------------------------------

// One record: a summed count, a summed double, an 8-byte text, then a tail of
// `count` u32 values; followed by a second record. The reader checks the
// count against the chunk before it allocates.
constexpr size_t kCountAt = 24, kDoubleAt = 28, kTextAt = 36, kTailAt = 44;
// Offsets add up from the header: 24, plus 4 for the count is 28, plus 8 for the double is 36,
// plus 8 for the text is 44. Three tail values take 12 bytes, so the second record starts at 56.
constexpr u32 kCount = 3;

void writeSample(const std::string& path) {
    CBinOStream out(path);
    out.WriteChunkBegin(kFormatVersion1296, CHUNK_FRAMES, kFormatVersion1296);
    out.WriteU32(kCount);
    out.WriteDouble(12.5);
    out.WriteBytes("Channel\0", 8);
    out.WriteChunkEnd();
    // The tail lies outside the checksum, hence the false.
    for (u32 i = 0; i < kCount; ++i) out.WriteU32(100 + i, false);
    out.WriteChunkTail();
    // Supplies valid bytes behind the first record, so that an overlong count is not stopped by
    // the end of the file alone.
    out.WriteChunkBegin(kFormatVersion1296, CHUNK_GENERATOR, kFormatVersion1296);
    out.WriteU32(9);
    out.WriteChunkEnd();
    out.WriteChunkTail();
}

// Takes the stream by value: the chunk state stays in the copy, while the shared position shows
// the caller where reading ended.
std::vector<u32> readSample(CBinIStream in) {
    in.ReadChunkBegin32(CHUNK_FRAMES, kFormatVersion1296);
    const u32 count = in.ReadU32();
    in.ReadDouble();
    char text[8];
    in.ReadBytes(text, sizeof text);
    // Compares the checksum before the count is put to use.
    in.ReadChunkEnd();
    // Widened first, because in 32 bits a count of 0x40000000 times 4 would wrap to 0 and pass.
    // The check has to precede the vector, which would otherwise allocate whatever size the file
    // asks for.
    in.CheckAvailable(u64{count} * 4);
    std::vector<u32> values(count);
    for (u32& v : values) v = in.ReadU32(false);
    in.SkipChunkTail();
    return values;
}

struct DamageCase {
    const char* name;
    // Edits the raw file contents in place and may also shorten them.
    std::function<void(std::vector<u8>&)> damage;
    // Id the read has to throw; 0 means the damage goes unnoticed and the values must still
    // arrive.
    int error;
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

class DamagedRecord : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedRecord, ReaderReportsOrAccepts) {
    const std::string path = testPath();
    writeSample(path);
    std::vector<u8> bytes = readFile(path);
    GetParam().damage(bytes);
    writeFile(path, bytes);
    CBinIStream in(path);
    ASSERT_TRUE(in.IsOpen());
    std::vector<u32> values;
    // On an error the assignment does not happen and values stays empty, so the contents are
    // examined for error 0 alone.
    EXPECT_EQ(errorOf([&] { values = readSample(in); }), GetParam().error);
    if (GetParam().error == 0) {
        ASSERT_EQ(values.size(), kCount);
        EXPECT_EQ(values[0], 100u);   // the damaged tail byte lies in values[1]
        EXPECT_EQ(values[2], 102u);
        // 44 + 12 = 56, the start of the second record.
        EXPECT_EQ(in.GetPosition(), static_cast<i32>(kTailAt + 12));
    }
}

// Text and tail bytes are outside the sum, so changes there are accepted. The checked part is 4 +
// 8 + 8 = 20 bytes long, which makes a length2 of 19 impossible. The two count cases also adjust
// the stored checksum, so that the availability check has to catch them: 3 to 4 adds 1, and 3 to
// 0xFFFFFFFF equals subtracting 4 modulo 2^32. A chunk version above the reader's 1296 gives its
// own error, even with the top bit set.
const DamageCase kDamageCases[] = {
    {"Intact", [](auto&) {}, 0},
    {"TextByte", [](auto& b) { b[kTextAt + 2] ^= 0x20; }, 0},
    {"TailByte", [](auto& b) { b[kTailAt + 5] ^= 0xFF; }, 0},
    {"SummedDoubleHighByte", [](auto& b) { b[kDoubleAt + 7] ^= 0x01; }, kErrFileCorrupted},
    {"SummedCount", [](auto& b) { setWord(b, kCountAt, 2); }, kErrFileCorrupted},
    {"StoredChecksum", [](auto& b) { b[12] ^= 1; }, kErrFileCorrupted},
    {"WrongId", [](auto& b) { setWord(b, 4, CHUNK_GENERATOR); }, kErrFileCorrupted},
    {"NewerChunkVersion", [](auto& b) { setWord(b, 8, 1297); }, kErrFileTooNew},
    {"HugeChunkVersion", [](auto& b) { setWord(b, 8, 0x80000000u); }, kErrFileTooNew},
    {"AllOnesChunkVersion", [](auto& b) { setWord(b, 8, 0xFFFFFFFFu); }, kErrFileTooNew},
    // The checked part claims to end before the fields the reader reads.
    {"LengthTooShort", [](auto& b) { setWord(b, 16, 8); }, kErrFileCorrupted},
    {"Length2BelowLength", [](auto& b) { setWord(b, 20, 19); }, kErrFileCorrupted},
    {"Length2BeyondFile", [](auto& b) { setWord(b, 20, 0x7FFFFF00u); }, kErrFileCorrupted},
    {"LengthsHuge", [](auto& b) { setWord(b, 16, 0xFFFFFFF0u); setWord(b, 20, 0xFFFFFFF0u); }, kErrFileCorrupted},
    // The count reaches into the next record: refused before anything is allocated.
    {"CountPastChunk", [](auto& b) { setWord(b, kCountAt, 4); setWord(b, 12, wordAt(b, 12) + 1); }, kErrFileCorrupted},
    {"CountHuge", [](auto& b) { setWord(b, kCountAt, 0xFFFFFFFFu); setWord(b, 12, wordAt(b, 12) - 4); }, kErrFileCorrupted},
    {"TruncatedInHeader", [](auto& b) { b.resize(14); }, kErrFileCorrupted},
    {"TruncatedInTail", [](auto& b) { b.resize(kTailAt + 6); }, kErrFileCorrupted},
};

INSTANTIATE_TEST_SUITE_P(Cases, DamagedRecord, ::testing::ValuesIn(kDamageCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The 16-bit-first reader has its own path for the version word.
TEST(BinStream, NegativeShortVersionWordIsCorrupted) {
    const std::string path = testPath();
    {
        CBinOStream out(path);
        out.WriteI16(-5, false);
        // Makes the file 32 bytes long, enough for a header, so the error comes from the version
        // word and not from a short file.
        out.WriteZeros(30);
    }
    CBinIStream in(path);
    EXPECT_EQ(errorOf([&] { in.ReadChunkBegin(CHUNK_LOCKIN, kFormatVersion1296); }), kErrFileCorrupted);
}

TEST(BinStream, AvailabilityBoundsByChunkAndFile) {
    const std::string path = testPath();
    writeSample(path);
    CBinIStream in(path);
    in.ReadChunkBegin32(CHUNK_FRAMES, kFormatVersion1296);
    // Checked part plus tail; the second record behind them is not counted.
    EXPECT_EQ(in.Remaining(), 20 + 12);
    EXPECT_EQ(errorOf([&] { in.CheckAvailable(32); }), 0);
    EXPECT_EQ(errorOf([&] { in.CheckAvailable(33); }), kErrFileCorrupted);
    // The largest 64-bit value would wrap if it were added to the position.
    EXPECT_EQ(errorOf([&] { in.CheckAvailable(~u64{0}); }), kErrFileCorrupted);
    in.Seek(in.GetEndOfChunk() + 4);   // a position past the chunk
    // Stays at 0 instead of going negative. Asking for zero bytes still fails, because the
    // position itself is outside the chunk.
    EXPECT_EQ(in.Remaining(), 0);
    EXPECT_EQ(errorOf([&] { in.CheckAvailable(0); }), kErrFileCorrupted);
    // Reading past the end of the file.
    in.Seek(static_cast<i32>(in.GetFileSize()) - 2);
    EXPECT_EQ(errorOf([&] { in.ReadU32(); }), kErrFileCorrupted);
    EXPECT_EQ(errorOf([&] { in.Seek(-1); }), kErrFileCorrupted);
}

// A later program may append fields at the same chunk version.
TEST(BinStream, OlderReaderSkipsExtraTrailingFields) {
    const std::string path = testPath();
    {
        CBinOStream out(path);
        out.WriteChunkBegin(kFormatVersion1296, CHUNK_LOCKIN, kFormatVersion1296);
        out.WriteU32(1);
        out.WriteFloat(2.5f);
        out.WriteDouble(-7.0);   // unknown to the reader below
        out.WriteChunkEnd();
        out.WriteBytes("TT", 2);
        out.WriteChunkTail();
        out.WriteChunkBegin(kFormatVersion1296, CHUNK_GENERATOR, kFormatVersion1296);
        out.WriteU32(77);
        out.WriteChunkEnd();
        out.WriteChunkTail();
    }
    CBinIStream in(path);
    in.ReadChunkBegin(CHUNK_LOCKIN, kFormatVersion1296);
    EXPECT_EQ(in.ReadU32(), 1u);
    EXPECT_EQ(in.ReadFloat(), 2.5f);
    // The stored sum includes the double this reader did not read. ReadChunkEnd must accept that
    // and move on to the end of the checked part, 24 + 16 = 40.
    in.ReadChunkEnd();
    EXPECT_EQ(in.GetPosition(), in.GetEndOfChecked());
    // Passes the two tail bytes to offset 42, where the next header must be found.
    in.SkipChunkTail();
    in.ReadChunkBegin32(CHUNK_GENERATOR, kFormatVersion1296);
    EXPECT_EQ(in.ReadU32(), 77u);
    EXPECT_EQ(errorOf([&] { in.ReadChunkEnd(); }), 0);
}

// --- Nesting ---------------------------------------------------------------

void writeInner(CBinOStream out, u32 value) {
    // Works on a copy of the caller's stream, so starting a record here leaves the outer record's
    // start and sum untouched.
    out.WriteChunkBegin(kFormatVersion1296, CHUNK_BAND_FRAME, kFormatVersion1296);
    out.WriteU32(value);
    out.WriteI16(-1);
    out.WriteChunkEnd();
    out.WriteChunkTail();
}

// Counterpart of writeInner. The copy begins with the outer chunk's limits and replaces them with
// its own.
u32 readInner(CBinIStream in) {
    in.ReadChunkBegin32(CHUNK_BAND_FRAME, kFormatVersion1296);
    const u32 v = in.ReadU32();
    in.ReadI16();
    in.ReadChunkEnd();
    in.SkipChunkTail();
    return v;
}

// Outer record: u32 5, a nested record in the checked part, u32 6; a nested
// record in the tail.
void writeNested(const std::string& path) {
    CBinOStream out(path);
    out.WriteChunkBegin(kFormatVersion1312, CHUNK_BAND_ARRAY, kFormatVersion1296);
    out.WriteU32(5);
    writeInner(out, 1000);
    out.WriteU32(6);
    // 5 + 6: the nested 1000 and -1 went into the inner sum.
    EXPECT_EQ(out.GetChecksum(), 11u);
    out.WriteChunkEnd();
    // Behind WriteChunkEnd, so this record extends length2 but not length.
    writeInner(out, 2000);
    out.WriteChunkTail();
}

// Taken by reference, unlike in readInner, so the outer chunk state is kept in the caller's own
// stream.
std::pair<u32, u32> readNested(CBinIStream& in) {
    in.ReadChunkBegin32(CHUNK_BAND_ARRAY, kFormatVersion1312);
    EXPECT_EQ(in.ReadU32(), 5u);
    // Kept for the comparison after the nested read, which sets limits of its own in its copy.
    const i32 end = in.GetEndOfChecked();
    const u32 a = readInner(in);
    EXPECT_EQ(in.GetEndOfChecked(), end);   // the copy had its own chunk state
    EXPECT_EQ(in.GetChecksum(), 5u);
    EXPECT_EQ(in.ReadU32(), 6u);
    in.ReadChunkEnd();
    const u32 b = readInner(in);
    in.SkipChunkTail();
    return {a, b};
}

TEST(BinStream, NestedRecordsKeepTheirOwnChecksums) {
    const std::string path = testPath();
    writeNested(path);
    const std::vector<u8> bytes = readFile(path);
    // Header plus a u32 and an i16.
    constexpr size_t kInner = 24 + 6;
    EXPECT_EQ(wordAt(bytes, 12), 11u);                 // outer sums only its own fields
    EXPECT_EQ(wordAt(bytes, 16), 4 + kInner + 4);      // but its length covers the nested bytes
    EXPECT_EQ(wordAt(bytes, 20), 4 + kInner + 4 + kInner);
    // The nested header starts at 28, behind the outer header and the first u32. The sum wraps to
    // 999.
    EXPECT_EQ(wordAt(bytes, 28 + 12), 1000u + 0xFFFFFFFFu);

    CBinIStream in(path);
    EXPECT_EQ(readNested(in), (std::pair<u32, u32>{1000, 2000}));
    EXPECT_EQ(in.GetPosition(), static_cast<i32>(bytes.size()));
}

TEST(BinStream, RemovingANestedRecordBreaksTheOuterRead) {
    const std::string path = testPath();
    writeNested(path);
    std::vector<u8> bytes = readFile(path);
    // The outer fields 5 and 6 and their sum of 11 stay correct, so the checksum cannot reveal the
    // loss. But the outer header still announces 68 bytes where 38 are left, and the word 6 now
    // stands where a nested header should begin.
    bytes.erase(bytes.begin() + 28, bytes.begin() + 28 + 30);   // the nested record of the checked part
    writeFile(path, bytes);
    CBinIStream in(path);
    EXPECT_EQ(errorOf([&] { readNested(in); }), kErrFileCorrupted);
}

// --- Shared files ----------------------------------------------------------

TEST(BinStream, CopiesSharePositionAndFile) {
    const std::string path = testPath();
    writeSample(path);
    CBinIStream in(path);
    in.ReadChunkBegin32(CHUNK_FRAMES, kFormatVersion1296);
    in.ReadU32();
    {
        // Copied in the middle of a chunk, it takes over the limits and the sum reached so far.
        CBinIStream copy(in);
        EXPECT_EQ(copy.GetEndOfChunk(), in.GetEndOfChunk());
        EXPECT_EQ(copy.GetChecksum(), kCount);
        copy.ReadDouble();
        EXPECT_EQ(in.GetPosition(), static_cast<i32>(kTextAt));   // one position
        EXPECT_EQ(in.GetChecksum(), kCount);                     // own running checksums
    }
    EXPECT_TRUE(in.IsOpen());   // destroying the copy left the file open
    // Steps over the text, which the copy's read of the double made the next field.
    in.Skip(8);
    EXPECT_EQ(in.GetPosition(), static_cast<i32>(kTailAt));
    CBinIStream other(in);
    other.Close();   // closes the shared file for every copy
    EXPECT_FALSE(in.IsOpen());
    EXPECT_EQ(errorOf([&] { in.ReadU32(); }), kErrFileCorrupted);
}

// The document reads a file through one stream and patches and extends it
// through a second one opened on the same path.
TEST(BinStream, WriterAndReaderOnOneFile) {
    const std::string path = testPath();
    writeSample(path);
    const i32 size = static_cast<i32>(readFile(path).size());
    CBinIStream in(path);
    EXPECT_EQ(readSample(in).size(), kCount);

    // Append starts at the end of the existing file.
    CBinOStream appender(path, CBinOStream::Mode::Append);
    ASSERT_TRUE(appender.IsOpen());
    EXPECT_EQ(appender.GetPosition(), size);
    writeInner(appender, 31);
    // The reader was opened before the record was added and has to see it while the appender is
    // still open.
    in.Seek(size);
    EXPECT_EQ(readInner(in), 31u);

    // Update keeps the contents and starts at offset 0.
    CBinOStream patcher(path, CBinOStream::Mode::Update);
    EXPECT_EQ(patcher.GetPosition(), 0);
    patcher.Seek(static_cast<i32>(kTailAt));
    // Overwrites the first tail value. It is not part of the checksum, so the header needs no
    // change.
    patcher.WriteU32(555, false);
    in.Seek(0);
    EXPECT_EQ(readSample(in)[0], 555u);
    patcher.Close();
    // The appended record added 24 + 6 bytes; the patch replaced bytes in place and added none.
    EXPECT_EQ(readFile(path).size(), static_cast<size_t>(size + 30));

    // Neither Update nor reading creates a missing file.
    EXPECT_FALSE(CBinOStream(testPath("_missing"), CBinOStream::Mode::Update).IsOpen());
    EXPECT_FALSE(CBinIStream(testPath("_missing")).IsOpen());
}

TEST(BinStream, WritesToAClosedStreamThrowTheFileKindsId) {
    CBinOStream out(testPath());
    // Sets the id that failed writes through this stream throw.
    out.SetWriteErrorId(6050);
    CBinOStream copy(out);
    copy.Close();   // closes the file for every copy
    EXPECT_FALSE(out.IsOpen());
    EXPECT_EQ(errorOf([&] { out.WriteU32(1); }), 6050);
    // Closing again after a copy has closed the file is no error.
    EXPECT_EQ(errorOf([&] { out.Close(); }), 0);
}

// A full disk: Close throws what no write has thrown yet, and only that.
TEST(BinStream, WriteFailureIsThrownOnce) {
    // By default the signal ends the process when a write crosses the size limit. Ignored, it lets
    // the write fail with an error code.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    // Lowers just the soft limit, which a process may raise again up to the unchanged hard limit.
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // Results are collected here and checked after the limit is lifted, since a failure report
    // going to a file would hit the limit too.
    int closeError = 0, writeError = 0, closeAfterWriteError = 0;
    {
        CBinOStream out(testPath());
        out.SetWriteErrorId(6050);
        // Beyond the limit of 64 but still held in memory, so the failure surfaces at Close.
        out.WriteZeros(100);   // buffered
        closeError = errorOf([&] { out.Close(); });
    }
    {
        CBinOStream out(testPath("_2"));
        // No id was set on this stream, so the default kErrFileCorrupted is thrown.
        writeError = errorOf([&] { out.WriteZeros(200000); });   // too big to buffer
        // The write has already reported the failure, so Close must not do so again.
        closeAfterWriteError = errorOf([&] { out.Close(); });
    }
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(closeError, 6050);
    EXPECT_EQ(writeError, kErrFileCorrupted);
    EXPECT_EQ(closeAfterWriteError, 0);
}

// A writer reserves room by seeking past the end; the next write fills the gap.
TEST(BinStream, SeekPastEndThenWriteExtends) {
    const std::string path = testPath();
    {
        CBinOStream out(path);
        out.WriteChunkBegin(kFormatVersion1296, CHUNK_DATA_AREA1, kFormatVersion1296);
        out.WriteU32(1);
        out.WriteChunkEnd();
        // Moves from 28 to 1028 without writing anything.
        out.Seek(out.GetPosition() + 1000);
        // Takes length2 from the position: 1028 - 24 = 1004.
        out.WriteChunkTail();
        // Lands at 1028 and thereby gives the file its length; the bytes skipped read as zeros.
        out.WriteU32(0xABCD, false);
    }
    const std::vector<u8> b = readFile(path);
    ASSERT_EQ(b.size(), 24u + 4 + 1000 + 4);
    EXPECT_EQ(wordAt(b, 20), 1004u);
    EXPECT_EQ(b[500], 0);
    CBinIStream in(path);
    in.ReadChunkBegin32(CHUNK_DATA_AREA1, kFormatVersion1296);
    in.ReadU32();
    in.ReadChunkEnd();
    // The reserved room counts as tail, so all 1000 bytes are available to a reader.
    in.CheckAvailable(1000);
    in.SkipChunkTail();
    EXPECT_EQ(in.ReadU32(false), 0xABCDu);
}

// Positions are 32-bit signed: a write that would end beyond 2 GB is refused
// before anything reaches the file.
TEST(BinStream, WritesBeyondTwoGigabytesAreRefused) {
    const std::string path = testPath();
    {
        CBinOStream out(path);
        out.SetWriteErrorId(6050);
        out.WriteU32(7, false);
        out.Seek(0x7FFFFFFC);
        // 0x7FFFFFFC + 4 is 0x80000000, one more than a signed 32-bit position can hold.
        EXPECT_EQ(errorOf([&] { out.WriteU32(1); }), 6050);
        EXPECT_EQ(errorOf([&] { out.WriteZeros(8); }), 6050);
        out.Seek(4);
    }
    // Just the first word is there: the refused writes neither stored bytes nor stretched the
    // file.
    EXPECT_EQ(readFile(path).size(), 4u);
}

// --- File envelope ---------------------------------------------------------

TEST(FileEnvelope, HeaderTextChecksumAndLayout) {
    const std::string path = testPath();
    {
        CBinOStream out(path);
        WriteFileHeader(out, "TAV 320 Files");
        EXPECT_EQ(out.GetPosition(), kFileFirstRecordOffset);
        out.WriteU32(1);
    }
    std::vector<u8> b = readFile(path);
    // The envelope takes 0x100 bytes, followed by the one word written above.
    ASSERT_EQ(b.size(), 0x104u);
    u32 sum = 0;
    for (char c : std::string("TAV 320 Files")) sum += static_cast<u8>(c);
    // The checksum word follows the 64 bytes of text, at 0x40.
    EXPECT_EQ(wordAt(b, 0x40), sum);
    // The 13 characters are followed by a terminating zero.
    EXPECT_EQ(b[13], 0);
    EXPECT_EQ(b[0x44], 0);

    CBinIStream in(path);
    const std::string text = ReadFileHeaderText(in);
    EXPECT_EQ(text, "TAV 320 Files");
    EXPECT_EQ(errorOf([&] { CheckFileHeaderChecksum(in, text); }), 0);
    // One flipped bit in the stored sum; the text itself stays intact.
    b[0x40] ^= 1;
    writeFile(path, b);
    CBinIStream damaged(path);
    EXPECT_EQ(errorOf([&] { CheckFileHeaderChecksum(damaged, ReadFileHeaderText(damaged)); }), kErrFileCorrupted);
}

TEST(FileEnvelope, ChecksumSignedAndBoundedTo64Bytes) {
    // Characters above 0x7F count as negative values.
    EXPECT_EQ(FileHeaderChecksum("A\xE9"), 65u + 0xFFFFFFE9u);
    // The sum ends at the first zero, so "cd" does not count.
    EXPECT_EQ(FileHeaderChecksum("ab\0cd"), 0x61u + 0x62u);

    // 64 characters without a terminator: the sum stops at 64 and the text has 64.
    const std::string path = testPath();
    // Fills the 64 text bytes and the checksum word; setWord then replaces the last four with 64 *
    // 65 = 4160.
    std::vector<u8> b(0x44, 'A');
    b.resize(0x50, 'B');   // no zero after the text
    setWord(b, 0x40, 64 * 'A');
    writeFile(path, b);
    CBinIStream in(path);
    const std::string text = ReadFileHeaderText(in);
    EXPECT_EQ(text, std::string(64, 'A'));
    EXPECT_EQ(errorOf([&] { CheckFileHeaderChecksum(in, text); }), 0);
    // Passes the whole buffer without a terminator behind the text, so the function has to stop at
    // 64 by itself. Running on would add the nonzero bytes of 4160, which are 0x40 and 0x10.
    EXPECT_EQ(FileHeaderChecksum(reinterpret_cast<const char*>(b.data())), 64u * 'A');

    // A file shorter than the header: the text there is, then 5027 for the checksum.
    writeFile(path, {'T', 'A', 'V'});
    CBinIStream shortFile(path);
    EXPECT_EQ(ReadFileHeaderText(shortFile), "TAV");
    EXPECT_EQ(errorOf([&] { CheckFileHeaderChecksum(shortFile, "TAV"); }), kErrFileCorrupted);
}

} // namespace
