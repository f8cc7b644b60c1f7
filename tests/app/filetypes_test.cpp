// The desktop entry and MIME types in the user's data folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/filetypes.h"
#include "support/test_files.h"

namespace {

class FileTypesTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
        savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
        data = tempPath("data");
        setenv("XDG_DATA_HOME", data.c_str(), 1);
    }
    void TearDown() override {
        if (saved.empty()) unsetenv("XDG_DATA_HOME");
        else setenv("XDG_DATA_HOME", saved.c_str(), 1);
        setenv("HOME", savedHome.c_str(), 1);
    }
    std::string saved, savedHome, data;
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
