// `cmake --install` into a temporary prefix: the program with its board files,
// the desktop entry, the MIME types and the icon, checked by the desktop's own
// validators; and the same validators on what the program writes at start-up.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>

#include "app/filetypes.h"
#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;

std::string text(const std::string& path) {
    const std::vector<u8> bytes = readFile(path);
    return std::string(bytes.begin(), bytes.end());
}

// Runs a shell command with its output in `log`; true on exit status 0.
bool run(const std::string& command, const std::string& log) {
    const int rc = std::system((command + " >'" + log + "' 2>&1").c_str());
    return rc == 0;
}

// desktop-file-validate prints hints and warnings for a valid file; only an
// exit status other than 0 or an error line means the entry is broken.
void expectValidDesktopEntry(const std::string& path) {
    const std::string log = tempPath("desktop-file-validate.log");
    EXPECT_TRUE(run("desktop-file-validate '" + path + "'", log)) << text(log);
    EXPECT_EQ(text(log).find("error:"), std::string::npos) << text(log);
}

void expectValidMimeTypes(const std::string& path) {
    const std::string log = tempPath("xmllint.log");
    EXPECT_TRUE(run("xmllint --noout '" + path + "'", log)) << text(log);
    // Every type is a mime-type element of the shared-MIME-info namespace with its glob.
    for (const char* glob : {"*.arz", "*.ptz", "*.fld"}) {
        const std::string query = "xmllint --xpath \"//*[local-name()='mime-type']/*[local-name()='glob'][@pattern='" +
                                  std::string(glob) + "']\" '" + path + "'";
        EXPECT_TRUE(run(query, log)) << glob << ": " << text(log);
    }
    const std::string ns = "xmllint --xpath \"namespace-uri(/*)\" '" + path + "'";
    ASSERT_TRUE(run(ns, log)) << text(log);
    EXPECT_EQ(text(log).find("http://www.freedesktop.org/standards/shared-mime-info"), 0u) << text(log);
}

bool installInto(const std::string& prefix, const std::string& destdir = "") {
    const std::string env = destdir.empty() ? "" : "DESTDIR='" + destdir + "' ";
    return run(env + "'" TAV_CMAKE_COMMAND "' --install '" TAV_BUILD_DIR "' --prefix '" + prefix + "'",
               tempPath("install.log"));
}

class InstallTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        prefix = tempPath("prefix with space");
        installed = installInto(prefix);
    }
    void SetUp() override { ASSERT_TRUE(installed) << text(tempPath("install.log")); }
    static inline std::string prefix;
    static inline bool installed = false;
};

TEST_F(InstallTest, TheProgramGetsItsBoardFilesInTheFolderItLoadsThemFrom) {
    const std::string bin = prefix + "/bin/";
    struct stat st{};
    ASSERT_EQ(::stat((bin + "tav").c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IXUSR);
    for (const char* name : {"dspc30_1.out", "tavfir2.bin", "tavfir4.bin", "BOOT.BIN", "XR470LIB.BIN", "XR470RIP.TXT"}) {
        const std::vector<u8> built = readFile(TAV_BUILD_DIR "/src/" + std::string(name));
        ASSERT_FALSE(built.empty()) << name;
        EXPECT_EQ(readFile(bin + name), built) << name;
    }
}

TEST_F(InstallTest, DesktopEntryAndMimeTypesAreTheProgramsOwnTextsAndValid) {
    const std::string entry = prefix + "/share/applications/tav.desktop";
    const std::string mime = prefix + "/share/mime/packages/tav.xml";
    // The entry starts the installed program, quoted for the space in the prefix.
    EXPECT_EQ(text(entry), DesktopEntryText(prefix + "/bin/tav"));
    EXPECT_NE(text(entry).find("Exec=\"" + prefix + "/bin/tav\" %f\n"), std::string::npos) << text(entry);
    EXPECT_EQ(text(mime), MimeTypesText());
    expectValidDesktopEntry(entry);
    expectValidMimeTypes(mime);
}

TEST_F(InstallTest, TheIconIsAPngOfTheProgramIconWithTransparency) {
    const std::vector<u8> png = readFile(prefix + "/share/icons/hicolor/32x32/apps/tav.png");
    ASSERT_GE(png.size(), 33u);
    const u8 signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    EXPECT_TRUE(std::equal(std::begin(signature), std::end(signature), png.begin()));
    // IHDR: big-endian width and height, then bit depth and colour type (6: RGBA).
    auto be32 = [&](std::size_t at) { return u32(png[at]) << 24 | u32(png[at + 1]) << 16 | u32(png[at + 2]) << 8 | png[at + 3]; };
    EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR");
    EXPECT_EQ(be32(16), 32u);
    EXPECT_EQ(be32(20), 32u);
    EXPECT_EQ(png[25], 6) << "colour type";
}

// The help is the user guide where the program looks for it, beside the
// program's folder, installed and in the build tree, with every picture it shows.
TEST_F(InstallTest, TheUserGuideWithItsPicturesLiesWhereTheProgramLooksForIt) {
    for (const std::string& dir : {prefix + "/bin/../share/doc/tav/", std::string(TAV_BUILD_DIR "/src/../share/doc/tav/")}) {
        const std::string guide = text(dir + "user-guide.md");
        ASSERT_EQ(guide, text(TAV_SOURCE_DIR "/docs/user-guide.md")) << dir;
        int pictures = 0;
        for (std::size_t at = guide.find("](images/"); at != std::string::npos; at = guide.find("](images/", at + 1)) {
            const std::string name = guide.substr(at + 2, guide.find(')', at) - at - 2);
            EXPECT_EQ(readFile(dir + name), readFile(TAV_SOURCE_DIR "/docs/" + name)) << dir << name;
            ++pictures;
        }
        EXPECT_GT(pictures, 10) << dir;
    }
}

TEST(StagedInstallTest, DestdirStagesTheFilesButTheEntryNamesTheFinalProgram) {
    const std::string stage = tempPath("stage");
    ASSERT_TRUE(installInto("/opt/tav", stage)) << text(tempPath("install.log"));
    EXPECT_TRUE(fs::is_regular_file(stage + "/opt/tav/bin/tav"));
    EXPECT_EQ(text(stage + "/opt/tav/share/applications/tav.desktop"), DesktopEntryText("/opt/tav/bin/tav"));
    EXPECT_FALSE(fs::exists("/opt/tav/share/applications/tav.desktop"));
}

// What the program writes into the user's folder at start-up passes the same
// validators, also for a program path the Exec line must quote.
TEST(StartupFileTypesTest, TheEntryAndTypesWrittenAtStartupAreValid) {
    const char* saved = std::getenv("XDG_DATA_HOME");
    const std::string keep = saved ? saved : "";
    const char* savedDirs = std::getenv("XDG_DATA_DIRS");
    const std::string keepDirs = savedDirs ? savedDirs : "";
    const std::string data = tempPath("data");
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    // No installed program whose entry the start would leave alone.
    setenv("XDG_DATA_DIRS", tempPath("no-system-data").c_str(), 1);
    for (const std::string program : {"/usr/bin/tav", "/home/a b/$HOME/\"tav\"`x`\\100%"}) {
        SCOPED_TRACE(program);
        RegisterShellFileTypes(program);
        expectValidDesktopEntry(data + "/applications/tav.desktop");
        expectValidMimeTypes(data + "/mime/packages/tav.xml");
    }
    if (saved) setenv("XDG_DATA_HOME", keep.c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
    if (savedDirs) setenv("XDG_DATA_DIRS", keepDirs.c_str(), 1);
    else unsetenv("XDG_DATA_DIRS");
}

} // namespace
