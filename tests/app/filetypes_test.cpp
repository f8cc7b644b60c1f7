// The desktop entry and MIME types in the user's data folder, written at
// every start unless an installed program's are in the system's data folders.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "app/filetypes.h"
#include "app/support/tavapp_bench.h"
#include "platform/system/paths.h"
#include "support/test_files.h"

namespace {

class FileTypesTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
        savedDirs = std::getenv("XDG_DATA_DIRS") ? std::getenv("XDG_DATA_DIRS") : "";
        savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
        data = tempPath("data");
        system = tempPath("system");
        std::filesystem::create_directories(system);
        setenv("XDG_DATA_HOME", data.c_str(), 1);
        // A folder without the program first: the installed one comes in the second.
        setenv("XDG_DATA_DIRS", (tempPath("empty") + ":" + system + "/").c_str(), 1);
    }
    void TearDown() override {
        Restore("XDG_DATA_HOME", saved);
        Restore("XDG_DATA_DIRS", savedDirs);
        setenv("HOME", savedHome.c_str(), 1);
    }
    static void Restore(const char* name, const std::string& value) {
        if (value.empty()) unsetenv(name);
        else setenv(name, value.c_str(), 1);
    }
    static void Write(const std::string& path, const std::string& text) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string Read(const std::string& path) {
        const std::vector<u8> bytes = readFile(path);
        return {bytes.begin(), bytes.end()};
    }
    std::string UserEntry() const { return data + "/applications/tav.desktop"; }
    std::string UserTypes() const { return data + "/mime/packages/tav.xml"; }
    std::string saved, savedDirs, savedHome, data, system;
};

TEST_F(FileTypesTest, WritesTheEntryAndTheTypesOnceAndAgainOnlyWhenChanged) {
    const auto first = RegisterShellFileTypes("/opt/tav/tav");
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0], data + "/applications/tav.desktop");
    EXPECT_EQ(first[1], data + "/mime/packages/tav.xml");
    const std::vector<u8> entry = readFile(first[0]);
    const std::string text(entry.begin(), entry.end());
    EXPECT_NE(text.find("Exec=/opt/tav/tav %f\n"), std::string::npos);
    EXPECT_NE(text.find("MimeType=application/x-tav-area-data;application/x-tav-point-data;"
                        "application/x-tav310-area-data;"),
              std::string::npos);
    const std::vector<u8> mime = readFile(first[1]);
    const std::string types(mime.begin(), mime.end());
    for (const char* glob : {"*.arz", "*.ptz", "*.fld"}) EXPECT_NE(types.find(glob), std::string::npos) << glob;
    EXPECT_TRUE(RegisterShellFileTypes("/opt/tav/tav").empty());
    // The program moved: only the entry is written again.
    const auto moved = RegisterShellFileTypes("/usr/local/bin/tav");
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0], first[0]);
}

// An installed program (its entry in a system data folder) keeps the desktop's
// choice: the user's folder gets no entry of its own, one this program wrote
// there earlier goes, one the user wrote stays; without an installed one, an
// entry written earlier names the program that runs now.
TEST_F(FileTypesTest, AnInstalledProgramIsNotShadowed) {
    const std::string hand = "[Desktop Entry]\nType=Application\nName=My TAV\nExec=/home/me/tav-wrapper %f\n";
    struct Case {
        const char* what;
        bool installedEntry;
        bool installedTypes;
        std::string before;   // the user's entry before the start ("": none)
        std::string after;    // and after it ("": none)
        bool typesWritten;
    };
    const Case cases[] = {
        {"nothing installed, first start", false, false, "", DesktopEntryText("/build/tav"), true},
        {"nothing installed, written by a copy since removed", false, false, DesktopEntryText("/gone/tav"),
         DesktopEntryText("/build/tav"), true},
        {"installed, no entry of the user's", true, true, "", "", false},
        {"installed, written by a copy since removed", true, true, DesktopEntryText("/gone/tav"), "", false},
        {"installed, written by this copy before", true, true, DesktopEntryText("/build/tav"), "", false},
        {"installed entry without its types", true, false, "", "", true},
        {"installed, the user's own entry", true, true, hand, hand, false},
        {"nothing installed, the user's own entry", false, false, hand, hand, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(data);
        std::filesystem::remove_all(system);
        if (c.installedEntry) Write(system + "/applications/tav.desktop", DesktopEntryText("/usr/bin/tav"));
        if (c.installedTypes) Write(system + "/mime/packages/tav.xml", MimeTypesText());
        if (!c.before.empty()) Write(UserEntry(), c.before);
        RegisterShellFileTypes("/build/tav");
        EXPECT_EQ(std::filesystem::exists(UserEntry()), !c.after.empty());
        if (!c.after.empty()) {
            EXPECT_EQ(Read(UserEntry()), c.after);
        }
        EXPECT_EQ(std::filesystem::exists(UserTypes()), c.typesWritten);
        if (c.installedEntry) {
            EXPECT_EQ(Read(system + "/applications/tav.desktop"), DesktopEntryText("/usr/bin/tav"));
        }
    }
}

// The program changes or removes only a file that is still exactly what a
// copy of it wrote: the mark of what it writes, or the text of the copies
// that wrote none. An edit anywhere, the Exec line's included, makes the file
// the user's, with an installed program as without one.
TEST_F(FileTypesTest, OnlyFilesStillAsTheProgramWroteThemChange) {
    auto edited = [](std::string text, const std::string& from, const std::string& to) {
        return text.replace(text.find(from), from.size(), to);
    };
    auto unmarked = [](const std::string& text) { return text.substr(0, text.rfind('\n', text.size() - 2) + 1); };
    auto unmarkedTypes = [](const std::string& text) { return text.substr(0, text.rfind("<!--")); };
    const std::string scaled = edited(DesktopEntryText("/build/tav"), "Exec=/build/tav", "Exec=env QT_SCALE_FACTOR=2 /build/tav");
    const std::string wrapped = edited(DesktopEntryText("/gone/tav"), "Exec=/gone/tav", "Exec=/home/me/bin/tav-run");
    const std::string renamed = edited(DesktopEntryText("/gone/tav"), "Name=TAV", "Name=Vibrometer");
    const std::string oldCopy = unmarked(DesktopEntryText("/gone/tav"));
    const std::string oldScaled = edited(oldCopy, "Exec=/gone/tav", "Exec=env QT_SCALE_FACTOR=2 /gone/tav");
    const std::string quotedOld = unmarked(DesktopEntryText("/my tools/tav"));
    const std::string moreGlobs = edited(MimeTypesText(), "<glob pattern=\"*.arz\"/>",
                                         "<glob pattern=\"*.arz\"/>\n    <glob pattern=\"*.ARZ\"/>");
    const std::string oldTypes = unmarkedTypes(MimeTypesText());
    struct Case {
        const char* what;
        bool installed;
        std::string entry;     // the user's entry before the start ("": none)
        std::string types;     // the user's types before it ("": none)
        bool entryKept;        // unchanged (else: written for /build/tav, or removed when installed)
        bool typesKept;
    };
    const Case cases[] = {
        {"Exec line edited: a prefix", false, scaled, "", true, false},
        {"Exec line edited: a prefix, installed", true, scaled, "", true, false},
        {"Exec line edited: a wrapper", false, wrapped, "", true, false},
        {"another line edited", false, renamed, "", true, false},
        {"another line edited, installed", true, renamed, "", true, false},
        {"an earlier copy's unmarked entry", false, oldCopy, "", false, false},
        {"an earlier copy's unmarked entry, installed", true, oldCopy, "", false, false},
        {"an earlier copy's quoted unmarked entry", false, quotedOld, "", false, false},
        {"an unmarked entry with its Exec line edited", false, oldScaled, "", true, false},
        {"the types with one more glob", false, "", moreGlobs, false, true},
        {"an earlier copy's unmarked types", false, "", oldTypes, false, false},
        {"the types as written", false, "", MimeTypesText(), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(data);
        std::filesystem::remove_all(system);
        if (c.installed) Write(system + "/applications/tav.desktop", DesktopEntryText("/usr/bin/tav"));
        if (!c.entry.empty()) Write(UserEntry(), c.entry);
        if (!c.types.empty()) Write(UserTypes(), c.types);
        RegisterShellFileTypes("/build/tav");
        if (c.entryKept) {
            EXPECT_EQ(Read(UserEntry()), c.entry);
        } else if (c.installed) {
            EXPECT_FALSE(std::filesystem::exists(UserEntry()));
        } else {
            EXPECT_EQ(Read(UserEntry()), DesktopEntryText("/build/tav"));
        }
        EXPECT_EQ(Read(UserTypes()), c.typesKept ? c.types : MimeTypesText());
    }
    // A link in the entry's place is no file the program wrote.
    std::filesystem::remove_all(data);
    Write(tempPath("elsewhere.desktop"), DesktopEntryText("/gone/tav"));
    std::filesystem::create_directories(std::filesystem::path(UserEntry()).parent_path());
    std::filesystem::create_symlink(tempPath("elsewhere.desktop"), UserEntry());
    RegisterShellFileTypes("/build/tav");
    EXPECT_TRUE(std::filesystem::is_symlink(UserEntry()));
    EXPECT_EQ(Read(tempPath("elsewhere.desktop")), DesktopEntryText("/gone/tav"));
}

TEST_F(FileTypesTest, SystemFoldersAreTheDesktopsOrItsDefaults) {
    setenv("XDG_DATA_DIRS", "/opt/share:relative/share:/usr/share/", 1);
    EXPECT_EQ(SystemDataFolders(), (std::vector<std::string>{"/opt/share/", "/usr/share/"}));
    unsetenv("XDG_DATA_DIRS");
    EXPECT_EQ(SystemDataFolders(), (std::vector<std::string>{"/usr/local/share/", "/usr/share/"}));
}

// The program's start registers the types: with an installed program it
// removes the entry that a copy run earlier left in the user's folder.
class FileTypesAtStartTest : public TavAppTest {
protected:
    void SetUp() override {
        for (auto& [name, value] : saved)
            if (const char* v = std::getenv(name)) value = v;
        data = tempPath("start-data");
        system = tempPath("start-system");
        setenv("XDG_DATA_HOME", data.c_str(), 1);
        setenv("XDG_DATA_DIRS", system.c_str(), 1);
        TavAppTest::SetUp();
    }
    void TearDown() override {
        TavAppTest::TearDown();
        for (const auto& [name, value] : saved) {
            if (value.empty()) unsetenv(name);
            else setenv(name, value.c_str(), 1);
        }
    }
    std::pair<const char*, std::string> saved[2] = {{"XDG_DATA_HOME", ""}, {"XDG_DATA_DIRS", ""}};
    std::string data, system;
};

TEST_F(FileTypesAtStartTest, TheStartWritesTheEntryOnlyWithoutAnInstalledOne) {
    const std::string entry = data + "/applications/tav.desktop";
    ASSERT_TRUE(Start({"-Embedding"}));
    const std::vector<u8> written = readFile(entry);
    EXPECT_EQ(std::string(written.begin(), written.end()), DesktopEntryText(plat::programDirectory() + "tav"));
    EXPECT_TRUE(std::filesystem::exists(data + "/mime/packages/tav.xml"));
    Stop();

    std::filesystem::create_directories(system + "/applications");
    std::ofstream(system + "/applications/tav.desktop") << DesktopEntryText("/usr/bin/tav");
    ASSERT_TRUE(Start({"-Embedding"}));
    EXPECT_FALSE(std::filesystem::exists(entry)) << "the user's entry shadows the installed program";
}

TEST_F(FileTypesTest, NothingIsWrittenWithoutAnAbsoluteUserFolder) {
    setenv("XDG_DATA_HOME", "relative/data", 1);
    setenv("HOME", "relative-home", 1);
    EXPECT_EQ(UserDataFolder(), "");
    EXPECT_TRUE(RegisterShellFileTypes("/opt/tav/tav").empty());
    EXPECT_FALSE(std::filesystem::exists("relative/data"));
    setenv("HOME", data.c_str(), 1);
    EXPECT_EQ(UserDataFolder(), data + "/.local/share/");
}

TEST(ExecQuotingTest, QuotesPathsThatTheExecLineWouldSplitOrExpand) {
    EXPECT_EQ(QuoteExecArgument("/opt/tav/tav"), "/opt/tav/tav");
    EXPECT_EQ(QuoteExecArgument("/home/me/my tav/tav"), "\"/home/me/my tav/tav\"");
    EXPECT_EQ(QuoteExecArgument("/x/$HOME/tav"), "\"/x/\\\\$HOME/tav\"");
    EXPECT_EQ(QuoteExecArgument("/x/100%/tav"), "\"/x/100%%/tav\"");
    EXPECT_EQ(QuoteExecArgument("/x/a\nb"), "\"/x/ab\"");
    // A backslash is \\ on the Exec line and each of those doubled in the file.
    EXPECT_EQ(QuoteExecArgument("/x/a\\b"), "\"/x/a\\\\\\\\b\"");
}

} // namespace
