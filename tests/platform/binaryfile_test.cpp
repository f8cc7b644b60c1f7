#include "platform/system/binaryfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>
#include <string>
#include <vector>

#include <csignal>
#include <sys/resource.h>

using plat::BinaryFile;

namespace {

class BinaryFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = (std::filesystem::temp_directory_path() /
                 (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".bin"))
                    .string();
        std::filesystem::remove(path_);
    }
    void TearDown() override { std::filesystem::remove(path_); }

    void putFile(const std::string& bytes) {
        std::ofstream(path_, std::ios::binary | std::ios::trunc) << bytes;
    }
    std::string fileBytes() const {
        std::ifstream in(path_, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    std::string readAll(BinaryFile& f, size_t n) {
        std::string s(n, '\0');
        s.resize(f.read(s.data(), n));
        return s;
    }

    std::string path_;
};

TEST_F(BinaryFileTest, OpenModes) {
    EXPECT_EQ(BinaryFile::open(path_, BinaryFile::Mode::Read), nullptr);
    EXPECT_EQ(BinaryFile::open(path_, BinaryFile::Mode::Update), nullptr);
    EXPECT_EQ(BinaryFile::open(path_, BinaryFile::Mode::Append), nullptr);
    EXPECT_EQ(BinaryFile::open(std::filesystem::temp_directory_path().string(), BinaryFile::Mode::Read), nullptr);
    EXPECT_FALSE(std::filesystem::exists(path_));   // nothing but CreateTruncate creates

    putFile("abcdef");
    {
        auto f = BinaryFile::open(path_, BinaryFile::Mode::Update);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->tell(), 0);
        EXPECT_TRUE(f->write("XY", 2));
    }
    EXPECT_EQ(fileBytes(), "XYcdef");
    {
        auto f = BinaryFile::open(path_, BinaryFile::Mode::Append);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->tell(), 6);
        EXPECT_TRUE(f->write("gh", 2));
    }
    EXPECT_EQ(fileBytes(), "XYcdefgh");
    {
        auto f = BinaryFile::open(path_, BinaryFile::Mode::Read);
        ASSERT_NE(f, nullptr);
        EXPECT_FALSE(f->isWritable());
        EXPECT_FALSE(f->write("z", 1));
        EXPECT_EQ(readAll(*f, 100), "XYcdefgh");
        EXPECT_EQ(f->read(nullptr, 0), 0u);
    }
    {
        auto f = BinaryFile::open(path_, BinaryFile::Mode::CreateTruncate);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->size(), 0);
    }
    EXPECT_EQ(fileBytes(), "");
}

TEST_F(BinaryFileTest, WritePastEndExtendsWithZeros) {
    BinaryFile f(path_, BinaryFile::Mode::CreateTruncate);
    ASSERT_TRUE(f.write("ab", 2));
    EXPECT_FALSE(f.seek(-1));
    ASSERT_TRUE(f.seek(6));
    EXPECT_EQ(f.size(), 2);   // a seek alone does not extend
    ASSERT_TRUE(f.write("c", 1));
    EXPECT_EQ(f.size(), 7);
    ASSERT_TRUE(f.seek(0));
    EXPECT_EQ(readAll(f, 10), std::string("ab\0\0\0\0c", 7));
    EXPECT_EQ(f.tell(), 7);
    EXPECT_TRUE(f.close());
    EXPECT_FALSE(f.isOpen());
    EXPECT_EQ(f.read(nullptr, 1), 0u);
    EXPECT_FALSE(f.write("d", 1));
}

// Sizes around the buffer size and the size written straight through, mixed
// small and large pieces, random access.
TEST_F(BinaryFileTest, LargeAndSmallPiecesRoundTrip) {
    std::vector<char> data(400000);
    std::iota(data.begin(), data.end(), 0);
    {
        BinaryFile f(path_, BinaryFile::Mode::CreateTruncate);
        size_t at = 0;
        for (size_t piece : {1, 3, 65535, 65536, 70000, 7, 20000, 16383, 16384, 100000}) {
            ASSERT_TRUE(f.write(data.data() + at, piece));
            at += piece;
        }
        ASSERT_TRUE(f.write(data.data() + at, data.size() - at));
        // Overwrite inside data that is still buffered and inside data already out.
        ASSERT_TRUE(f.seek(10));
        ASSERT_TRUE(f.write("Q", 1));
        ASSERT_TRUE(f.seek(299990));
        ASSERT_TRUE(f.write("R", 1));
        data[10] = 'Q';
        data[299990] = 'R';
    }
    BinaryFile f(path_, BinaryFile::Mode::Read);
    std::vector<char> back(data.size() + 10);
    size_t at = 0;
    for (size_t piece : {2, 65536, 5, 100000}) {
        ASSERT_EQ(f.read(back.data() + at, piece), piece);
        at += piece;
    }
    EXPECT_EQ(f.read(back.data() + at, back.size() - at), data.size() - at);
    back.resize(data.size());
    EXPECT_EQ(back, data);
    ASSERT_TRUE(f.seek(299989));
    EXPECT_EQ(readAll(f, 2), std::string({data[299989], 'R'}));
}

// A document reads a file through one object and extends or patches it
// through another: each must see the other's bytes at once.
TEST_F(BinaryFileTest, TwoObjectsOnOneFileStayCoherent) {
    putFile("0123456789");
    BinaryFile reader(path_, BinaryFile::Mode::Read);
    BinaryFile writer(path_, BinaryFile::Mode::Append);
    ASSERT_TRUE(reader.isOpen());
    ASSERT_TRUE(writer.isOpen());

    EXPECT_EQ(readAll(reader, 4), "0123");   // fills the reader's buffer
    ASSERT_TRUE(writer.write("ab", 2));      // still pending in the writer
    EXPECT_EQ(reader.size(), 12);
    ASSERT_TRUE(writer.seek(5));
    ASSERT_TRUE(writer.write("X", 1));       // inside the reader's buffered range
    EXPECT_EQ(readAll(reader, 100), "4X6789ab");
    EXPECT_TRUE(writer.close());
    EXPECT_EQ(fileBytes(), "01234X6789ab");
}

// Small writes at nearby places of a file (a scan file's records and band
// arrays) wait in the buffer together, the bytes between them as the file
// has them, also those another object still held; a write behind them, far
// past them or past the file's end puts them out first, and so does another
// object's write into the bytes between. Every byte lands where it was
// written.
TEST_F(BinaryFileTest, NearbySmallWritesGoOutTogether) {
    const std::string before(10000, '.');
    putFile(before);
    BinaryFile other(path_, BinaryFile::Mode::Update);
    BinaryFile f(path_, BinaryFile::Mode::Update);
    ASSERT_TRUE(other.seek(7));
    ASSERT_TRUE(other.write("o", 1));   // pending in the other object, in the gap below
    std::string want = before;
    want[7] = 'o';
    const auto put = [&](i64 at, const std::string& bytes) {
        ASSERT_TRUE(f.seek(at));
        ASSERT_TRUE(f.write(bytes.data(), bytes.size()));
        want.replace(size_t(at), bytes.size(), bytes);
    };
    put(2, "ab");
    put(12, "cd");      // after a gap
    put(13, "EF");      // over bytes still pending, and past them
    put(3000, "gh");    // after a longer gap
    EXPECT_EQ(fileBytes().substr(2, 2), "..");   // all still pending
    EXPECT_EQ(fileBytes()[7], 'o');
    put(1, "i");        // behind them: they go out
    EXPECT_EQ(fileBytes().substr(2, 3000), want.substr(2, 3000));
    EXPECT_EQ(fileBytes()[1], '.');
    put(30, "q");       // joins "i" over the file's bytes between
    ASSERT_TRUE(other.seek(20));
    ASSERT_TRUE(other.write("p", 1));   // into those bytes
    ASSERT_TRUE(other.flush());
    want[20] = 'p';
    EXPECT_EQ(fileBytes().substr(0, 31), want.substr(0, 31));
    put(9000, "jk");    // too far
    EXPECT_EQ(fileBytes().substr(0, 3002), want.substr(0, 3002));
    want.resize(10006, '\0');
    put(10004, "lm");   // past the end: no file bytes for the gap
    EXPECT_EQ(fileBytes().substr(9000, 2), "jk");
    EXPECT_TRUE(f.flush());
    EXPECT_EQ(fileBytes(), want);
}

// Joining a gap puts out what other objects on the same file hold, and
// leaves other files' pending bytes where they are.
TEST_F(BinaryFileTest, JoiningAGapLeavesOtherFilesPendingBytes) {
    const std::string otherPath = path_ + ".other";
    putFile(std::string(100, '.'));
    {
        BinaryFile f(path_, BinaryFile::Mode::Update);
        BinaryFile elsewhere(otherPath, BinaryFile::Mode::CreateTruncate);
        ASSERT_TRUE(elsewhere.write("x", 1));
        ASSERT_TRUE(f.write("ab", 2));
        ASSERT_TRUE(f.seek(12));
        ASSERT_TRUE(f.write("cd", 2));   // joins "ab" over the file's bytes between
        EXPECT_EQ(fileBytes().substr(0, 2), "..");
        EXPECT_EQ(std::filesystem::file_size(otherPath), 0u);
        EXPECT_TRUE(elsewhere.close());
        EXPECT_EQ(std::filesystem::file_size(otherPath), 1u);
    }
    EXPECT_EQ(fileBytes().substr(0, 14), "ab..........cd");
    std::filesystem::remove(otherPath);
}

// The same file under another name is the same file: a write there goes out
// after the bytes this object read from the file to fill a gap, not under them.
TEST_F(BinaryFileTest, AWriteUnderAnotherNameKeepsItsBytesOverAJoinedGap) {
    const std::string link = path_ + ".link";
    putFile(std::string(20, '.'));
    std::filesystem::remove(link);
    std::filesystem::create_hard_link(path_, link);
    {
        BinaryFile f(path_, BinaryFile::Mode::Update);
        BinaryFile other(link, BinaryFile::Mode::Update);
        ASSERT_TRUE(f.seek(2));
        ASSERT_TRUE(f.write("ab", 2));
        ASSERT_TRUE(f.seek(12));
        ASSERT_TRUE(f.write("cd", 2));   // the gap's bytes read from the file
        ASSERT_TRUE(other.seek(6));
        ASSERT_TRUE(other.write("X", 1));
        EXPECT_TRUE(other.close());
    }
    EXPECT_EQ(fileBytes(), "..ab..X.....cd......");
    std::filesystem::remove(link);
}

// A gap joined where this object wrote out before is filled with what the
// file holds now, whatever reached the file in between: another object's
// write into the gap, another object emptying the file, this object's own
// large write straight from the caller's memory.
TEST_F(BinaryFileTest, AGapJoinedAgainHoldsWhatTheFileHoldsNow) {
    struct Case {
        const char* what;
        void (*between)(const std::string& path, BinaryFile& f);
        std::string want;
    };
    const Case cases[] = {
        {"nothing", [](const std::string&, BinaryFile&) {}, "AB..........CD......"},
        {"another object's write",
         [](const std::string& path, BinaryFile&) {
             BinaryFile other(path, BinaryFile::Mode::Update);
             ASSERT_TRUE(other.seek(6));
             ASSERT_TRUE(other.write("X", 1));
             ASSERT_TRUE(other.close());
         },
         "AB....X.....CD......"},
        {"another object emptying the file",
         [](const std::string& path, BinaryFile&) { ASSERT_TRUE(BinaryFile(path, BinaryFile::Mode::CreateTruncate).close()); },
         std::string("AB") + std::string(10, '\0') + "CD"},
        {"a large write of its own",
         [](const std::string&, BinaryFile& f) {
             const std::string large(20000, '*');
             ASSERT_TRUE(f.seek(0));
             ASSERT_TRUE(f.write(large.data(), large.size()));
         },
         "AB**********CD******"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        putFile(std::string(20, '.'));
        BinaryFile f(path_, BinaryFile::Mode::Update);
        const auto twoPieces = [&](const char* first, const char* second) {
            ASSERT_TRUE(f.seek(0));
            ASSERT_TRUE(f.write(first, 2));
            ASSERT_TRUE(f.seek(12));
            ASSERT_TRUE(f.write(second, 2));   // joins the first over the bytes between
            ASSERT_TRUE(f.flush());
        };
        twoPieces("ab", "cd");
        c.between(path_, f);
        twoPieces("AB", "CD");
        ASSERT_TRUE(f.close());
        EXPECT_EQ(fileBytes().substr(0, 20), c.want);
    }
}

// A full disk shows up where the buffered bytes go out: at a flush, at the
// start of the disk's writing, at close at the latest.
TEST_F(BinaryFileTest, FailedBufferedWriteIsReportedWhereTheBytesGoOut) {
    struct Case {
        const char* what;
        bool (*out)(BinaryFile&);
    };
    const Case cases[] = {
        {"close", [](BinaryFile& f) { return f.close(); }},
        {"flush", [](BinaryFile& f) { return f.flush(); }},
        {"startWriteBack", [](BinaryFile& f) { return f.startWriteBack(); }},
    };
    std::signal(SIGXFSZ, SIG_IGN);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rlimit old{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
        rlimit small = old;
        small.rlim_cur = 100;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        BinaryFile f(path_, BinaryFile::Mode::CreateTruncate);
        const std::string bytes(1000, 'x');
        const bool written = f.write(bytes.data(), bytes.size());   // may still be buffered
        const bool out = c.out(f);
        setrlimit(RLIMIT_FSIZE, &old);
        EXPECT_TRUE(written);
        EXPECT_FALSE(out);
        EXPECT_TRUE(f.failureReported());
    }
}

// Starting the disk's writing puts the buffered bytes into the file first;
// the file stays open for more.
TEST_F(BinaryFileTest, StartWriteBackWritesOutPendingBytes) {
    BinaryFile f(path_, BinaryFile::Mode::CreateTruncate);
    ASSERT_TRUE(f.write("abc", 3));
    EXPECT_EQ(fileBytes(), "");   // still buffered
    EXPECT_TRUE(f.startWriteBack());
    EXPECT_EQ(fileBytes(), "abc");
    ASSERT_TRUE(f.write("d", 1));
    EXPECT_TRUE(f.startWriteBack());
    EXPECT_EQ(fileBytes(), "abcd");
    EXPECT_TRUE(f.close());
    EXPECT_FALSE(f.startWriteBack());
}

TEST_F(BinaryFileTest, SharedHandleSharesPosition) {
    putFile("abcdef");
    auto a = BinaryFile::open(path_, BinaryFile::Mode::Read);
    ASSERT_NE(a, nullptr);
    auto b = a;
    EXPECT_EQ(readAll(*a, 2), "ab");
    EXPECT_EQ(readAll(*b, 2), "cd");
    EXPECT_EQ(a->tell(), 4);
    b.reset();
    EXPECT_TRUE(a->isOpen());
    EXPECT_EQ(readAll(*a, 9), "ef");
}

TEST_F(BinaryFileTest, TextFiles) {
    struct Case {
        plat::TextFileWriter::LineEnd end;
        const char* bytes;
    };
    for (const Case& c : {Case{plat::TextFileWriter::LineEnd::CrLf, "Band No.\t1.5\r\n\r\nlast\r\n"},
                          Case{plat::TextFileWriter::LineEnd::Lf, "Band No.\t1.5\n\nlast\n"}}) {
        plat::TextFileWriter w(path_, c.end);
        ASSERT_TRUE(w.isOpen());
        w.write("Band No.");
        w.write("\t1.5");
        w.writeLine("");
        w.writeLine("");
        EXPECT_TRUE(w.writeLine("last"));
        EXPECT_TRUE(w.close());
        EXPECT_EQ(fileBytes(), c.bytes);

        plat::TextFileReader r(path_);
        std::vector<std::string> lines;
        for (std::string line; r.readLine(line);) lines.push_back(line);
        EXPECT_EQ(lines, (std::vector<std::string>{"Band No.\t1.5", "", "last"}));
    }
    // A lone CR stays; a last line without a line end counts.
    putFile("a\rb\r\nc");
    plat::TextFileReader r(path_);
    std::string line;
    ASSERT_TRUE(r.readLine(line));
    EXPECT_EQ(line, "a\rb");
    ASSERT_TRUE(r.readLine(line));
    EXPECT_EQ(line, "c");
    EXPECT_FALSE(r.readLine(line));
    EXPECT_FALSE(plat::TextFileReader(path_ + ".missing").isOpen());
}

} // namespace
