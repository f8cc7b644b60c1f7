// The settings file "Last.set": its bytes, the round trip through the live
// objects, and damaged or unwritable files that change nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "app/support/doc_fixture.h"
#include "common/bin_strm.h"
#include "platform/base/error.h"
#include "platform/system/paths.h"
#include "platform/system/settings.h"
#include "platform/ui/modal.h"
#include "support/test_files.h"

namespace {

class SettingsFileTest : public ScanDocTest {
protected:
    void SetUp() override {
        ScanDocTest::SetUp();
        std::filesystem::remove(CTavDoc::SettingsFilePath());
        app.vib.m_nRange = 125;
        app.vib.m_nTracking = CVibController::TRACKING_SLOW;
        app.adc.m_nAverages = 16;
        app.adc.m_nTriggerSource = 2;
        app.adc.m_nTriggerLevel = 12;
        float cutoff = 0;
        app.adc.m_fastScan.Validate(2000.0f, 20, &cutoff);
        app.lockIn.m_dFrequency = 777.0;
        app.lockIn.m_nTimeConstant = 5;
        app.funGen.m_nWaveform = CFunGen::WAVE_SWEEP;
        app.funGen.m_dAmplitude = 0.5;
        app.funGen.m_bAvailable = 1;
        for (int i = 0; i < 6; ++i) app.video.m_T[i] = 0.5 + i;
        app.video.m_ScanRect = {0.1f, 0.2f, 0.8f, 0.9f};
        app.video.m_bTransformValid = 1;
        doc->SetGridSize(3, 2);
        const u16 statuses[6] = {SPS_MEASURED, 0, SPS_MEASURED_OVERRANGE, SPS_SELECTED, SPS_INVALID, SPS_MEASURED_FRAMES_INVALID};
        for (i32 p = 0; p < 6; ++p) doc->m_Grid.SetStatus(p, statuses[p]);
    }

    // Every live value the file holds, changed.
    void ChangeLiveSettings() {
        app.vib.m_nRange = 5;
        app.vib.m_nTracking = CVibController::TRACKING_OFF;
        app.adc.m_nAverages = 4;
        app.adc.m_nTriggerSource = 0;
        float cutoff = 0;
        app.adc.m_fastScan.Validate(500.0f, 50, &cutoff);
        app.lockIn.m_dFrequency = 50.0;
        app.lockIn.m_nTimeConstant = 9;
        app.funGen.m_nWaveform = CFunGen::WAVE_SINE;
        app.funGen.m_dAmplitude = 2.0;
        app.funGen.m_bAvailable = 0;
        app.video.m_T[3] = -1.0;
        app.video.m_ScanRect.left = 0.4f;
        doc->SetGridSize(4, 4);
    }

    void ExpectChangedSettings() {
        EXPECT_EQ(app.vib.m_nRange, 5);
        EXPECT_EQ(app.adc.m_nAverages, 4);
        EXPECT_FLOAT_EQ(app.adc.m_fastScan.m_fCentre, 500.0f);
        EXPECT_EQ(app.lockIn.m_dFrequency, 50.0);
        EXPECT_EQ(app.funGen.m_nWaveform, CFunGen::WAVE_SINE);
        EXPECT_EQ(app.video.m_T[3], -1.0);
        EXPECT_EQ(doc->m_Grid.GetCount(), 16);
    }
};

TEST_F(SettingsFileTest, FirstBytesAndChunkOrder) {
    ASSERT_TRUE(doc->WriteSettingsFile(1));
    const std::vector<u8> b = readFile(CTavDoc::SettingsFilePath());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data()), 16), "TAV 320 Settings");
    for (size_t i = 16; i < 0x40; ++i) ASSERT_EQ(b[i], 0) << i;
    EXPECT_EQ(Get32(b, 0x40), 0x511u);
    const u32 head[6] = {1312, 11000, 1312, 0, 36, 36};
    for (int i = 0; i < 6; ++i) {
        if (i == 3) continue;   // the checksum, tested below
        EXPECT_EQ(Get32(b, 0x44 + 4 * size_t(i)), head[i]) << i;
    }
    u32 dir[9];
    u32 sum = 0;
    for (int i = 0; i < 9; ++i) sum += dir[i] = Get32(b, 0x5C + 4 * size_t(i));
    EXPECT_EQ(Get32(b, 0x50), sum);
    for (size_t i = 0x80; i < 0x100; ++i) ASSERT_EQ(b[i], 0) << i;
    // File order vib, acq, fast scan, lock-in, frames, generator, video, grid,
    // flags; the directory lists the fast-scan band last.
    const int fileOrder[9] = {0, 1, 8, 2, 3, 4, 5, 6, 7};
    const u32 ids[9] = {10004, 10005, 10018, 10007, 10008, 10009, 10010, 10011, 11001};
    EXPECT_EQ(dir[0], 0x100u);
    for (int k = 0; k < 9; ++k) {
        const u32 at = dir[fileOrder[k]];
        EXPECT_EQ(Get32(b, at + 4), ids[k]) << k;
        const u32 next = at + 24 + Get32(b, at + 20);
        if (k + 1 < 9) {
            EXPECT_EQ(next, dir[fileOrder[k + 1]]) << k;
        } else {
            EXPECT_EQ(next, b.size());
        }
    }
    // The flag chunk: 1312 / 11001 / 1312, checksum = flag, lengths 4 / 4.
    const u32 flags = dir[7];
    const u32 flagChunk[7] = {1312, 11001, 1312, 1, 4, 4, 1};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(Get32(b, flags + 4 * size_t(i)), flagChunk[i]) << i;
}

TEST_F(SettingsFileTest, RoundTripRestoresEverySettingAndTheSelection) {
    ASSERT_TRUE(doc->WriteSettingsFile(1));
    ChangeLiveSettings();
    u32 flag = 7;
    ASSERT_TRUE(doc->ReadSettingsFile(&flag));
    EXPECT_EQ(flag, 1u);
    EXPECT_EQ(app.vib.m_nRange, 125);
    EXPECT_EQ(app.vib.m_nTracking, CVibController::TRACKING_SLOW);
    EXPECT_EQ(app.adc.m_nAverages, 16);
    EXPECT_EQ(app.adc.m_nTriggerSource, 2);
    EXPECT_EQ(app.adc.m_nTriggerLevel, 12);
    EXPECT_FLOAT_EQ(app.adc.m_fastScan.m_fCentre, 2000.0f);
    EXPECT_EQ(app.adc.m_fastScan.m_nPercent, 20);
    EXPECT_EQ(app.lockIn.m_dFrequency, 777.0);
    EXPECT_EQ(app.lockIn.m_nTimeConstant, 5);
    EXPECT_EQ(app.funGen.m_nWaveform, CFunGen::WAVE_SWEEP);
    EXPECT_EQ(app.funGen.m_dAmplitude, 0.5);
    // The file never says whether a generator may be used.
    EXPECT_EQ(app.funGen.m_bAvailable, 0);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(app.video.m_T[i], 0.5 + i);
    EXPECT_FLOAT_EQ(app.video.m_ScanRect.left, 0.1f);
    EXPECT_EQ(app.video.m_bTransformValid, 1);
    ASSERT_EQ(doc->m_Grid.GetNx(), 3);
    ASSERT_EQ(doc->m_Grid.GetNy(), 2);
    // Selected points keep only their selection; the others keep their word.
    const u16 expected[6] = {SPS_SELECTED, 0, SPS_SELECTED, SPS_SELECTED, SPS_INVALID, SPS_SELECTED};
    for (i32 p = 0; p < 6; ++p) EXPECT_EQ(doc->m_Grid.GetStatus(p), expected[p]) << p;
}

TEST_F(SettingsFileTest, DamagedFlagChunkChangesNothing) {
    ASSERT_TRUE(doc->WriteSettingsFile(1));
    std::vector<u8> bytes = readFile(CTavDoc::SettingsFilePath());
    const u32 flags = Get32(bytes, 0x5C + 4 * 7);
    Put32(bytes, flags + 24, 0);   // the flag no longer matches its checksum
    writeFile(CTavDoc::SettingsFilePath(), bytes);
    ChangeLiveSettings();
    u32 flag = 7;
    try {
        doc->ReadSettingsFile(&flag);
        FAIL() << "a damaged file must be refused";
    } catch (const plat::ErrorId& e) {
        EXPECT_EQ(e.id(), kErrFileCorrupted);
    }
    EXPECT_EQ(flag, 7u);
    ExpectChangedSettings();
}

TEST_F(SettingsFileTest, DirectoryOrderIsFollowedNotFileOrder) {
    ASSERT_TRUE(doc->WriteSettingsFile(0));
    // Swapping the lock-in and frames entries sends each reader to the other
    // record: a reader that follows the directory refuses the file.
    std::vector<u8> bytes = readFile(CTavDoc::SettingsFilePath());
    const u32 lockIn = Get32(bytes, 0x5C + 8);
    const u32 frames = Get32(bytes, 0x5C + 12);
    Put32(bytes, 0x5C + 8, frames);
    Put32(bytes, 0x5C + 12, lockIn);
    writeFile(CTavDoc::SettingsFilePath(), bytes);
    ChangeLiveSettings();
    u32 flag = 7;
    EXPECT_THROW(doc->ReadSettingsFile(&flag), plat::ErrorId);
    ExpectChangedSettings();
}

TEST_F(SettingsFileTest, OtherFilesAndMissingFile) {
    u32 flag = 7;
    EXPECT_FALSE(doc->ReadSettingsFile(&flag));   // none yet: no message, nothing changed
    EXPECT_TRUE(guard->asked().empty());

    // An area-scan file under the settings file's name.
    const std::string scan = tempPath("as_settings.arz");
    ASSERT_TRUE(StartScan(scan, 2, 1));
    doc->WriteScanResults();
    std::filesystem::copy_file(scan, CTavDoc::SettingsFilePath());
    ChangeLiveSettings();
    try {
        doc->ReadSettingsFile(&flag);
        FAIL() << "an area-scan file is no settings file";
    } catch (const plat::ErrorId& e) {
        EXPECT_EQ(e.id(), kErrFileCorrupted);
    }
    ExpectChangedSettings();
    EXPECT_EQ(flag, 7u);
}

TEST_F(SettingsFileTest, HeaderWithMoreCharactersNeedsTheirSum) {
    ASSERT_TRUE(doc->WriteSettingsFile(1));
    std::vector<u8> bytes = readFile(CTavDoc::SettingsFilePath());
    bytes[16] = 'X';
    writeFile(CTavDoc::SettingsFilePath(), bytes);
    u32 flag = 0;
    EXPECT_THROW(doc->ReadSettingsFile(&flag), plat::ErrorId);
    Put32(bytes, 0x40, Get32(bytes, 0x40) + 'X');
    writeFile(CTavDoc::SettingsFilePath(), bytes);
    EXPECT_TRUE(doc->ReadSettingsFile(&flag));
    EXPECT_EQ(flag, 1u);
}

// The message names the file and why it could not be written.
void ExpectWriteFailure(const plat::ModalScript& script, const std::string& path, const std::string& cause) {
    ASSERT_EQ(script.asked().size(), 1u);
    const std::string& text = script.asked()[0].text;
    EXPECT_NE(text.find(path), std::string::npos) << text;
    EXPECT_NE(text.find(cause), std::string::npos) << text;
    EXPECT_EQ(text.find("disk may be full"), std::string::npos) << text;
}

TEST_F(SettingsFileTest, FailedWriteIsReportedAndKeepsTheOldFile) {
    ASSERT_TRUE(doc->WriteSettingsFile(1));
    const std::vector<u8> before = readFile(CTavDoc::SettingsFilePath());
    ChangeLiveSettings();

    // The disk takes no more than 200 bytes per file.
    plat::ModalScript script;
    script.answerMessage(plat::id::Ok);
    bool written = true;
    WithFileSizeLimit(200, [&] { written = doc->WriteSettingsFile(0); });

    EXPECT_FALSE(written);
    EXPECT_TRUE(script.ok());
    ExpectWriteFailure(script, CTavDoc::SettingsFilePath(), std::make_error_code(std::errc::file_too_large).message());
    EXPECT_EQ(readFile(CTavDoc::SettingsFilePath()), before);
    EXPECT_FALSE(std::filesystem::exists(CTavDoc::SettingsFilePath() + ".new"));

    // A folder that cannot be made: a file stands where it would be.
    writeFile(tempPath("plain-file"), {1});
    CTavDoc::SetSettingsFolder(tempPath("plain-file/folder/"));
    plat::ModalScript script2;
    script2.answerMessage(plat::id::Ok);
    EXPECT_FALSE(doc->WriteSettingsFile(0));
    EXPECT_TRUE(script2.ok());
    ExpectWriteFailure(script2, CTavDoc::SettingsFilePath(), std::make_error_code(std::errc::not_a_directory).message());
}

// An installed program's folder is not the user's to write: the set-up goes
// to the user's own folder (made when missing) and is read back from there;
// a file a machine kept beside the program is read while the user has none.
TEST_F(SettingsFileTest, SetUpLivesInTheUsersFolder) {
    const std::string program = tempPath("installed/bin/"), user = tempPath("home/config/tav/");
    std::filesystem::remove_all(tempPath("installed"));
    std::filesystem::remove_all(tempPath("home"));
    std::filesystem::create_directories(program);
    CTavDoc::SetSettingsFolder(user, program);

    // An older set-up beside the program (made while the folder was writable).
    ASSERT_TRUE(doc->WriteSettingsFile(1));
    std::filesystem::rename(user + "Last.set", program + "Last.set");
    std::filesystem::permissions(program, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    const std::vector<u8> older = readFile(program + "Last.set");
    ChangeLiveSettings();
    u32 flag = 0;
    ASSERT_TRUE(doc->ReadSettingsFile(&flag));
    EXPECT_EQ(flag, 1u);
    EXPECT_EQ(app.vib.m_nRange, 125);

    // Written into the user's folder; the program's folder is left alone.
    ChangeLiveSettings();
    const i32 range = app.vib.m_nRange;
    ASSERT_TRUE(doc->WriteSettingsFile(0));
    EXPECT_TRUE(std::filesystem::exists(user + "Last.set"));
    EXPECT_EQ(readFile(program + "Last.set"), older);
    app.vib.m_nRange = 125;
    ASSERT_TRUE(doc->ReadSettingsFile(&flag));
    EXPECT_EQ(flag, 0u);
    EXPECT_EQ(app.vib.m_nRange, range);
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
}

// Without a folder of the tests' own the file lies beside the per-user store.
TEST(SettingsFilePlace, BesideThePerUserSettings) {
    CTavDoc::SetSettingsFolder("");
    EXPECT_EQ(CTavDoc::SettingsFilePath(), plat::directoryPart(plat::userSettingsPath()) + "Last.set");
}

// The settings folder named without its trailing '/' (as a setting or the
// environment may give it): "Last.set" is written in that folder, not
// beside it under a joined name.
TEST_F(SettingsFileTest, AFolderNamedWithoutItsSlashHoldsTheFile) {
    const std::string folder = tempPath("settings-folder");
    std::filesystem::remove_all(folder);
    std::filesystem::remove(folder + "Last.set");
    CTavDoc::SetSettingsFolder(folder);
    EXPECT_EQ(CTavDoc::SettingsFilePath(), folder + "/Last.set");
    const bool written = doc->WriteSettingsFile(0);
    CTavDoc::SetSettingsFolder(tempPath(""));
    ASSERT_TRUE(written);
    EXPECT_TRUE(std::filesystem::is_regular_file(folder + "/Last.set"));
    EXPECT_FALSE(std::filesystem::exists(folder + "Last.set"));
}

} // namespace
