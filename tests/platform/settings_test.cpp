// Settings store: typed values, deletion rules, independence of the two
// stores, floats as "%f" text, read-only and damaged files, atomic rewrites.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "platform/system/settings.h"

namespace fs = std::filesystem;
using plat::SettingsStore;

namespace {

// Binary mode keeps line ends as stored, so tests compare exact bytes. A file that cannot be
// opened reads as an empty text.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::string& path, const std::string& text) {
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before a store reads it.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Gives each test a folder named after it, so no test sees the store of another. TAV_TEST_ROOT
// must be set, because a std::string cannot be built from a null pointer. The store file itself is
// not created: path_ names a missing file until a test writes it.
class Settings : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::string(std::getenv("TAV_TEST_ROOT")) + "/settings-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Several tests rely on the file not existing yet, so the remains of an earlier run have
        // to go first.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        path_ = dir_ + "/store.reg";
    }
    std::string dir_;
    std::string path_;
};

} // namespace

TEST_F(Settings, TypedValuesAndTheirFileForm) {
    SettingsStore s(path_);
    EXPECT_TRUE(s.setInt("Computer Hardware", "Board", 10));
    EXPECT_TRUE(s.setInt("Computer Hardware", "Offset", -1));
    EXPECT_TRUE(s.setString("Video", "Name", "Cam \"A\" C:\\x"));
    // Integers are written as eight hex digits of their 32-bit pattern: 10 becomes 0000000a and -1
    // becomes ffffffff. Quotes and backslashes inside a text get a backslash in front, and an
    // empty line separates sections.
    EXPECT_EQ(readFile(path_),
              "[Computer Hardware]\n\"Board\"=dword:0000000a\n\"Offset\"=dword:ffffffff\n\n"
              "[Video]\n\"Name\"=\"Cam \\\"A\\\" C:\\\\x\"\n");

    SettingsStore again(path_);   // a fresh reader sees exactly what was written
    EXPECT_EQ(again.getInt("Computer Hardware", "Board", 0), 10);
    EXPECT_EQ(again.getInt("Computer Hardware", "Offset", 0), -1);
    EXPECT_EQ(again.getString("Video", "Name", ""), "Cam \"A\" C:\\x");
    // A value of the other type counts as missing; names compare without case.
    EXPECT_EQ(again.getInt("Video", "Name", 77), 77);
    // The mismatch works in both directions: an integer is not turned into text, so the caller's
    // default comes back.
    EXPECT_EQ(again.getString("Computer Hardware", "Board", "def"), "def");
    EXPECT_EQ(again.getInt("computer hardware", "BOARD", 0), 10);
    EXPECT_EQ(again.getInt("Missing", "Board", 5), 5);
    EXPECT_FALSE(again.hasSection("Missing"));   // reading creates nothing
}

TEST_F(Settings, TextsWithLineBreaksAndNonAsciiStayOnTheirLine) {
    SettingsStore s(path_);
    // Holds both kinds of line break, a two-byte UTF-8 character and, at the end, a backslash and
    // a quote, the two characters the file form itself has to escape.
    const std::string value = "line1\nline2\r\n\xC2\xB5m \\\"";
    ASSERT_TRUE(s.setString("AcqProperties\\General", "Comment", value));
    // A value written after the difficult one shows that the lines following it are still read
    // properly.
    ASSERT_TRUE(s.setInt("AcqProperties\\General", "After", 3));
    SettingsStore again(path_);
    EXPECT_EQ(again.getString("AcqProperties\\General", "Comment", ""), value);
    EXPECT_EQ(again.getInt("AcqProperties\\General", "After", 0), 3);
    // An unescaped line break would leave the rest of the value on a line of its own, and that
    // line would be listed here.
    EXPECT_TRUE(again.damagedLines().empty());
}

TEST_F(Settings, FloatsAreStoredAsPercentFText) {
    SettingsStore s(path_);
    ASSERT_TRUE(s.setFloat("UFF", "Distance", 0.125f));
    ASSERT_TRUE(s.setFloat("UFF", "Twenty", 20.0f));
    EXPECT_EQ(s.getString("UFF", "Distance", ""), "0.125000");
    EXPECT_EQ(s.getString("UFF", "Twenty", ""), "20.000000");
    EXPECT_FLOAT_EQ(s.getFloat("UFF", "Distance", 9.f), 0.125f);

    struct Case { const char* stored; float expected; };
    // The longest number at the start counts and the rest is ignored: "  -3.25e2x" is -3.25 times
    // 100, or -325, and "1e" is 1 because its exponent has no digits. The default 4.5 comes back
    // when no number leads the text, for nan and inf, and for 1e99, which is beyond the range of a
    // float.
    for (const Case& c : {Case{"7", 7.f}, Case{"12.5 Hz", 12.5f}, Case{"  -3.25e2x", -325.f},
                          Case{"+.5", 0.5f}, Case{"1e", 1.f}, Case{"Hz 12", 4.5f}, Case{"", 4.5f},
                          Case{"nan", 4.5f}, Case{"inf", 4.5f}, Case{"-", 4.5f}, Case{"1e99", 4.5f}}) {
        ASSERT_TRUE(s.setString("UFF", "F", c.stored));
        EXPECT_FLOAT_EQ(s.getFloat("UFF", "F", 4.5f), c.expected) << '"' << c.stored << '"';
    }
    EXPECT_FLOAT_EQ(s.getFloat("UFF", "Missing", 4.5f), 4.5f);
    ASSERT_TRUE(s.setInt("UFF", "Int", 3));
    EXPECT_FLOAT_EQ(s.getFloat("UFF", "Int", 4.5f), 4.5f);   // an integer value is not a text
}

TEST_F(Settings, FloatsUseTheCLocaleWhateverTheProcessLocale) {
    // A null name only asks for the current locale. The answer is copied because later setlocale
    // calls may overwrite the returned text.
    const std::string old = std::setlocale(LC_ALL, nullptr);
    bool german = false;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"})
        if (std::setlocale(LC_ALL, name)) { german = true; break; }
    if (!german) GTEST_SKIP() << "no de_DE locale installed";
    SettingsStore s(path_);
    const bool stored = s.setFloat("Window", "Gain", 2.5f);
    const std::string text = s.getString("Window", "Gain", "");
    const float back = s.getFloat("Window", "Gain", 0.f);
    // Results are collected first and checked only after the old locale is back, so the checks and
    // later tests do not run under the German one.
    std::setlocale(LC_ALL, old.c_str());
    EXPECT_TRUE(stored);
    EXPECT_EQ(text, "2.500000");
    EXPECT_FLOAT_EQ(back, 2.5f);
}

TEST_F(Settings, DeletionRules) {
    SettingsStore s(path_);
    ASSERT_TRUE(s.setInt("Printer", "A", 1));
    ASSERT_TRUE(s.setInt("Printer", "B", 2));
    ASSERT_TRUE(s.setInt("AcqProperties", "Top", 1));
    // The backslash makes General a subsection of AcqProperties, which matters for the deletions
    // below.
    ASSERT_TRUE(s.setInt("AcqProperties\\General", "Sub", 2));

    EXPECT_TRUE(s.deleteValue("Printer", "a"));          // only that value goes
    // readInt takes no default and gives an empty result for a missing value, so absence cannot be
    // mistaken for a stored number.
    EXPECT_FALSE(s.readInt("Printer", "A"));
    EXPECT_EQ(s.getInt("Printer", "B", 0), 2);
    EXPECT_FALSE(s.deleteValue("Printer", "A"));         // already gone
    EXPECT_FALSE(s.deleteValue("Nowhere", "A"));

    // Sections must be deleted from the innermost outwards. A refused deletion changes nothing, so
    // the value Top is still there afterwards.
    EXPECT_FALSE(s.deleteSection("AcqProperties"));      // still has a subsection
    EXPECT_EQ(s.getInt("AcqProperties", "Top", 0), 1);
    EXPECT_TRUE(s.deleteSection("AcqProperties\\General"));
    EXPECT_TRUE(s.deleteSection("AcqProperties"));
    EXPECT_FALSE(s.hasSection("AcqProperties"));
    EXPECT_FALSE(s.deleteSection("AcqProperties"));

    // A new store on the same path shows that the deletions reached the file and not just the
    // memory of the first store.
    SettingsStore again(path_);
    EXPECT_EQ(again.getInt("Printer", "B", 0), 2);
    EXPECT_FALSE(again.hasSection("AcqProperties\\General"));
    EXPECT_FALSE(again.readInt("Printer", "A"));
}

TEST_F(Settings, MachineAndUserStoresAreIndependent) {
    SettingsStore machine(dir_ + "/machine.reg"), user(dir_ + "/user.reg");
    ASSERT_TRUE(machine.setInt("Camera", "Zoom", 1));
    // There is no fallback from one store to the other: the user store gives the caller's default
    // although the machine store has the value.
    EXPECT_EQ(user.getInt("Camera", "Zoom", -5), -5);
    ASSERT_TRUE(user.setInt("Camera", "Zoom", 2));
    ASSERT_TRUE(user.setString("Camera", "OnlyUser", "u"));
    EXPECT_EQ(machine.getInt("Camera", "Zoom", 0), 1);
    EXPECT_EQ(machine.getString("Camera", "OnlyUser", "none"), "none");
    EXPECT_TRUE(user.deleteSection("Camera"));
    EXPECT_EQ(machine.getInt("Camera", "Zoom", 0), 1);
}

TEST_F(Settings, ProgramStoresComeFromTheEnvironment) {
    EXPECT_EQ(plat::machineSettings().path(), std::getenv("TAV_MACHINE_SETTINGS"));
    EXPECT_EQ(plat::userSettings().path(), std::getenv("TAV_USER_SETTINGS"));
    // Addresses are compared, so the selector must return the very same store object and not an
    // equal one.
    EXPECT_EQ(&plat::settingsStore(true), &plat::userSettings());
    EXPECT_EQ(&plat::settingsStore(false), &plat::machineSettings());

    // The text is copied before unsetenv, after which the pointer from getenv may no longer be
    // valid.
    const std::string saved = std::getenv("TAV_USER_SETTINGS");
    unsetenv("TAV_USER_SETTINGS");
    // The path is worked out from the environment at the time of the call, so it has to be asked
    // for while the variable is unset.
    const std::string fallback = plat::userSettingsPath();
    // The variable is restored before the check, so later tests find it even if the check fails.
    // The final 1 lets setenv overwrite.
    setenv("TAV_USER_SETTINGS", saved.c_str(), 1);
    EXPECT_EQ(fallback, std::string(std::getenv("XDG_CONFIG_HOME")) + "/Kestrin/tav/settings.reg");
}

TEST_F(Settings, ReadOnlyFileIsReadAndRefusesChanges) {
    const std::string text = "[Software Settings]\n\"EnableIntegrateB\"=dword:00000001\n";
    writeFile(path_, text);
    ASSERT_EQ(::chmod(path_.c_str(), 0444), 0);
    SettingsStore s(path_);
    EXPECT_EQ(s.getInt("Software Settings", "EnableIntegrateB", 0), 1);
    EXPECT_FALSE(s.setInt("Software Settings", "EnableIntegrateB", 0));
    EXPECT_FALSE(s.setString("Other", "X", "y"));
    EXPECT_FALSE(s.deleteSection("Software Settings"));
    // A refused change must not linger in memory either, or the program would work with a value
    // the file does not hold.
    EXPECT_EQ(s.getInt("Software Settings", "EnableIntegrateB", 0), 1);
    EXPECT_EQ(readFile(path_), text);
}

TEST_F(Settings, DamagedLineIsSkippedAndReportedOnce) {
    std::vector<std::string> reports;
    // The reporter writes into a local vector by reference, so the previous one has to be put back
    // before this test ends.
    const auto old = plat::setSettingsReporter([&](const std::string& m) { reports.push_back(m); });
    // The header line, the CRLF line ends and the hex value are all accepted. Only the line whose
    // name lacks its closing quote is damaged.
    writeFile(path_, "REGEDIT4\r\n\r\n[Generator]\r\n\"Before\"=dword:00000005\r\n\"Broken=dword:1\r\n"
                     "\"Other\"=hex:01,02\r\n\"After\"=\"ok\"\r\n");
    SettingsStore s(path_);
    EXPECT_EQ(s.getInt("Generator", "Before", 0), 5);
    EXPECT_EQ(s.getString("Generator", "After", ""), "ok");
    EXPECT_FALSE(s.readInt("Generator", "Other"));   // a value of another type reads as missing
    // Lines are counted from 1, with header and empty line included, and the raw text is kept down
    // to its carriage return.
    EXPECT_EQ(s.damagedLines(), std::vector<std::string>{"line 5: \"Broken=dword:1\r"});
    SettingsStore second(path_);
    EXPECT_EQ(second.getInt("Generator", "Before", 0), 5);
    // Two stores have parsed the file by now, yet there is one report, so repeats are held back
    // across store objects.
    EXPECT_EQ(reports.size(), 1u);

    // A change keeps every good value, also the one of the other type.
    ASSERT_TRUE(s.setInt("Generator", "New", 1));
    SettingsStore again(path_);
    EXPECT_EQ(again.getInt("Generator", "Before", 0), 5);
    EXPECT_EQ(again.getString("Generator", "After", ""), "ok");
    // The line of the other type is written back with its text unchanged, but it now ends in a
    // plain line feed.
    EXPECT_NE(readFile(path_).find("\"Other\"=hex:01,02\n"), std::string::npos);
    plat::setSettingsReporter(old);
}

TEST_F(Settings, DamagedLinesOfEveryKind) {
    // Without a reporter, the damage is judged by damagedLines() alone.
    const auto old = plat::setSettingsReporter(nullptr);
    // A dword takes one to eight hex digits, so none, nine or a "g" among them are errors. A text
    // needs its closing quote, nothing behind it and only known escapes; names must be quoted, and
    // a section needs a name and its bracket.
    for (const char* bad : {"\"Name\"=dword:", "\"Name\"=dword:123456789", "\"Name\"=dword:12g4",
                            "\"Name\"=\"open", "\"Name\"=\"x\" tail", "\"Name\"=\"bad \\q escape\"",
                            "\"Name\" dword:1", "Name=dword:1", "[Open", "\"Name\"=12", "[]"}) {
        // The bad line stands between two good ones, and both must survive. After "[Open" the
        // value B still belongs to S, so a broken section line does not end the current section.
        writeFile(path_, std::string("[S]\n\"A\"=dword:1\n") + bad + "\n\"B\"=dword:2\n");
        SettingsStore s(path_);
        EXPECT_EQ(s.damagedLines().size(), 1u) << bad;
        EXPECT_EQ(s.getInt("S", "A", 0), 1) << bad;
        EXPECT_EQ(s.getInt("S", "B", 0), 2) << bad;
    }
    writeFile(path_, "\"Orphan\"=dword:1\n[S]\n\"A\"=dword:1\n");   // a value before any section
    SettingsStore s(path_);
    EXPECT_EQ(s.damagedLines().size(), 1u);
    plat::setSettingsReporter(old);
}

TEST_F(Settings, WritesReplaceTheFileAtomicallyAndReadsFollowTheFile) {
    SettingsStore s(path_);
    ASSERT_TRUE(s.setInt("Palette", "Last", 1));
    const std::string before = readFile(path_);
    // The hard link keeps the old file reachable under a second name. Writing in place would
    // change what the link shows, while a replacement leaves it with the old text.
    ASSERT_EQ(::link(path_.c_str(), (dir_ + "/old-link").c_str()), 0);
    ASSERT_TRUE(s.setInt("Palette", "Last", 2));
    // The old file was replaced, not rewritten in place, and no temporary is left.
    EXPECT_EQ(readFile(dir_ + "/old-link"), before);
    int files = 0;
    for (const auto& e : fs::directory_iterator(dir_)) files += e.is_regular_file();
    // The two files are the store and the link; a third would be a temporary left behind.
    EXPECT_EQ(files, 2);

    // A change made to the file from outside is seen by the next read.
    writeFile(path_, "[Palette]\n\"Last\"=dword:00000007\n\"More\"=\"x\"\n");
    // This store last wrote 2 itself, so getting 7 means it looked at the file again instead of
    // relying on its memory.
    EXPECT_EQ(s.getInt("Palette", "Last", 0), 7);
    // A new file is created with its folders; a per-user one is private.
    SettingsStore user(dir_ + "/a/b/user.reg", true);
    // Neither a nor a/b exists yet, so this first write has to create both.
    ASSERT_TRUE(user.setInt("S", "E", 1));
    struct stat st {};
    ASSERT_EQ(::stat((dir_ + "/a/b/user.reg").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(Settings, NamesThatCannotBeStoredAreRefused) {
    SettingsStore s(path_);
    EXPECT_FALSE(s.setInt("", "E", 1));
    EXPECT_FALSE(s.setInt("S", "", 1));
    // A line break in a section name would split its line in the file, so the name is refused
    // rather than escaped as in a value.
    EXPECT_FALSE(s.setString("S\nT", "E", "v"));
    // A refused first write must not leave an empty file either, since an existing file switches
    // off the built-in defaults.
    EXPECT_FALSE(fs::exists(path_));
}

TEST_F(Settings, BuiltInDefaultsHoldWhileTheFileIsMissing) {
    SettingsStore s(path_);
    // Defaults are given in the same text form as the file.
    s.addBuiltInDefaults("[Computer Hardware]\n\"Board\"=dword:00000002\n\"Name\"=\"Simulated\"\n");
    EXPECT_EQ(s.getInt("Computer Hardware", "Board", 0), 2);
    // Reading a default does not create the file; only a change does.
    EXPECT_FALSE(fs::exists(path_));
    ASSERT_TRUE(s.setInt("Computer Hardware", "Other", 3));
    SettingsStore again(path_);   // the first write wrote the defaults out with the change
    EXPECT_EQ(again.getString("Computer Hardware", "Name", ""), "Simulated");
    EXPECT_EQ(again.getInt("Computer Hardware", "Other", 0), 3);
    // An existing file is the whole configuration: defaults do not fill gaps.
    writeFile(path_, "[Computer Hardware]\n\"Other\"=dword:00000004\n");
    // Board is absent from the new file, so the caller's -1 comes back and not the built-in 2,
    // although this store still has its defaults registered.
    EXPECT_EQ(s.getInt("Computer Hardware", "Board", -1), -1);
}
