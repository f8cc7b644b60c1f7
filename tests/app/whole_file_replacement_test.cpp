// Every file the program writes whole over an earlier one (the settings store,
// its desktop entry, a saved single point, the last session's settings) is
// written beside it and renamed into place, and keeps what an update in place
// keeps: a file of the user's beside it, the file's permissions, a link, and
// the refusal of a file that may not be written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "app/anadoc.h"
#include "app/docfile.h"
#include "app/filetypes.h"
#include "app/support/doc_fixture.h"
#include "app/tavdoc.h"
#include "platform/system/settings.h"
#include "platform/ui/modal.h"
#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;

constexpr int kNoMessage = -1;
// A message with a text of its own (the file's name and the system's reason).
constexpr int kMessageOfItsOwn = 0;

std::string readText(const std::string& path) {
    const std::vector<u8> bytes = readFile(path);
    return {bytes.begin(), bytes.end()};
}
void writeText(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    writeFile(path, std::vector<u8>(text.begin(), text.end()));
}
unsigned modeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0u;
}
// The names in `folder`, for a failure's message and the check that nothing
// was left beside.
std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class WholeFileReplacementTest;

// A place that writes a whole file: where the file lies in `folder`, an
// earlier file of its kind the program replaces, the write, and the message a
// refusal shows.
struct Place {
    const char* name;
    std::function<std::string(WholeFileReplacementTest&, const std::string& folder)> target;
    std::function<std::string()> earlier;
    std::function<bool(WholeFileReplacementTest&, const std::string& path)> write;
    int refusalMessage;
};

void PrintTo(const Place& p, std::ostream* os) { *os << p.name; }

class WholeFileReplacementTest : public ScanDocTest, public ::testing::WithParamInterface<Place> {
protected:
    void SetUp() override {
        ScanDocTest::SetUp();
        analyzer = std::make_unique<CAnalyzerDoc>();
        ASSERT_TRUE(analyzer->OnNewDocument());
        FillPointValues(app.adc, 3);
        app.adc.m_bSpectraValid = 1;
    }
    void TearDown() override {
        analyzer.reset();
        CTavDoc::SetSettingsFolder(tempPath(""));
        ScanDocTest::TearDown();
    }
    // A fresh folder for one case, and the place's file in it.
    std::string Prepare(const std::string& folderName) {
        folder = tempPath(folderName + "-" + GetParam().name);
        fs::create_directories(folder);
        path = GetParam().target(*this, folder);
        return path;
    }
    // The place's write, with its refusal's message answered when one is due.
    bool Write(bool refusalDue) {
        plat::ModalScript script;
        if (refusalDue && GetParam().refusalMessage != kNoMessage)
            script.answerMessage(plat::id::Ok, GetParam().refusalMessage);
        const bool written = GetParam().write(*this, path);
        EXPECT_TRUE(script.ok());
        return written;
    }

public:
    CTavDoc& ScanDocument() { return *doc; }
    std::unique_ptr<CAnalyzerDoc> analyzer;
    std::string folder, path;
};

const Place kPlaces[] = {
    {"SettingsStore",
     [](WholeFileReplacementTest&, const std::string& folder) { return folder + "/user.reg"; },
     [] { return std::string("REGEDIT4\n\n[Earlier]\n\"value\"=dword:00000001\n"); },
     [](WholeFileReplacementTest&, const std::string& path) {
         plat::SettingsStore store(path);
         return store.setInt("Written", "value", 7);
     },
     kNoMessage},
    {"DesktopEntry",
     [](WholeFileReplacementTest&, const std::string& folder) { return folder + "/applications/tav.desktop"; },
     [] { return DesktopEntryText("/earlier/tav"); },
     [](WholeFileReplacementTest& t, const std::string& path) {
         const std::vector<std::string> written = WriteShellFileTypes(t.folder, "/opt/tav/tav");
         return std::find(written.begin(), written.end(), path) != written.end();
     },
     kNoMessage},
    {"AnalyzerSave",
     [](WholeFileReplacementTest&, const std::string& folder) { return folder + "/point.ptz"; },
     [] { return std::string(4096, 'e'); },
     [](WholeFileReplacementTest& t, const std::string& path) { return t.analyzer->SaveAnalyzer(path); },
     kIdsFileInUse},
    {"LastSessionSettings",
     [](WholeFileReplacementTest&, const std::string& folder) {
         CTavDoc::SetSettingsFolder(folder);
         return CTavDoc::SettingsFilePath();
     },
     [] { return std::string(2048, 's'); },
     [](WholeFileReplacementTest& t, const std::string&) { return t.ScanDocument().WriteSettingsFile(0); },
     kMessageOfItsOwn},
};

// What the case wrote is the program's new file, not the earlier one.
void ExpectRewritten(const std::string& path, const std::string& earlier) {
    const std::string now = readText(path);
    EXPECT_FALSE(now.empty());
    EXPECT_NE(now, earlier);
}

TEST_P(WholeFileReplacementTest, LeavesAFileOfTheUsersBesideItAlone) {
    const std::string target = Prepare("beside");
    writeText(target, GetParam().earlier());
    // The name a write beside would most readily take.
    writeText(target + ".new", "the user's own file");
    ASSERT_TRUE(Write(false));
    ExpectRewritten(target, GetParam().earlier());
    EXPECT_EQ(readText(target + ".new"), "the user's own file");
    const std::vector<std::string> names = namesIn(fs::path(target).parent_path().string());
    EXPECT_EQ(names.size(), 2u) << "left beside: " << ::testing::PrintToString(names);
}

TEST_P(WholeFileReplacementTest, KeepsTheFilesPermissions) {
    const std::string target = Prepare("mode");
    writeText(target, GetParam().earlier());
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    ASSERT_TRUE(Write(false));
    ExpectRewritten(target, GetParam().earlier());
    EXPECT_EQ(modeOf(target), 0640u);
}

TEST_P(WholeFileReplacementTest, ALinkStaysALinkToTheFileItLeadsTo) {
    const std::string target = Prepare("link");
    const std::string real = tempPath("elsewhere-" + std::string(GetParam().name));
    writeText(real, GetParam().earlier());
    fs::create_directories(fs::path(target).parent_path());
    fs::create_symlink(real, target);
    ASSERT_TRUE(Write(false));
    EXPECT_TRUE(fs::is_symlink(target));
    ExpectRewritten(real, GetParam().earlier());
}

// A file marked read-only is refused (also for root, whom the system would
// let write it) and left as it was.
TEST_P(WholeFileReplacementTest, AFileMarkedReadOnlyIsRefusedAndLeftAsItWas) {
    const std::string target = Prepare("readonly");
    writeText(target, GetParam().earlier());
    ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
    EXPECT_FALSE(Write(true));
    EXPECT_EQ(readText(target), GetParam().earlier());
    EXPECT_EQ(modeOf(target), 0444u);
    EXPECT_EQ(namesIn(fs::path(target).parent_path().string()).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(EveryWholeFileWrite, WholeFileReplacementTest, ::testing::ValuesIn(kPlaces),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
