// The About box and the progress window.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/aboutdlg.h"
#include "common/kestapp.h"
#include "common/progressdlg.h"
#include "platform/system/sysinfo.h"
#include "platform/ui/command_ids.h"
#include "platform/ui/modal.h"
#include "support/test_files.h"

using namespace plat;

namespace {

// Each amount is the byte count divided by 1024: 8 << 30 bytes give 8388608 KB. The 9 << 40 case
// gives 9663676416 KB, which is above 4294967295, so a 32-bit step in the calculation would show a
// wrong number. An empty optional stands for a size that could not be found and yields a plain
// word instead of a number.
TEST(AboutTest, MemoryAndDiskTextsInKilobytesWithout32BitTruncation) {
    EXPECT_EQ(CAboutDlg::MemoryText(8ull << 30), " 8388608 KB");
    EXPECT_EQ(CAboutDlg::DiskText(5ull << 30, '/'), " 5242880 KB Free on /:");
    EXPECT_EQ(CAboutDlg::DiskText(u64(9) << 40, '/'), " 9663676416 KB Free on /:");
    EXPECT_EQ(CAboutDlg::DiskText(std::nullopt, '/'), "Unavailable");
}

// The free space shown is that of the folder where the file dialogs open
// and scan files are written (the remembered one), not the program's nor
// the one it was started in.
TEST(AboutTest, TheDiskSpaceIsThatOfTheFolderTheFileDialogsOpenIn) {
    // The closing slash belongs to the expected result, because the folder is compared as a whole
    // string further down.
    const std::string scans = tempPath("scans") + "/";
    std::filesystem::create_directories(scans);
    setRememberedFolder([scans] { return scans; });
    // The answer is taken while the callback is installed, and the callback is removed before the
    // check, so that later tests do not inherit this folder.
    const std::string shown = CAboutDlg::DiskFolder();
    setRememberedFolder(nullptr);
    EXPECT_EQ(shown, scans);
}

TEST(AboutTest, AboutCommandShowsTheVersionTextsOrTheTemplateDefaults) {
    CKestApp app;
    ModalScript script;
    // The answer has to be registered before the command runs, since the checks inside it are made
    // while the dialog is up. Its return value is the button that ends the dialog.
    script.answerDialog(CAboutDlg::IDD, [](Window& w) {
        auto& d = dynamic_cast<Dialog&>(w);
        // The expected text follows the same choice as the dialog: the version value if there is
        // one, else the template's text. The test therefore holds with or without version data in
        // the program.
        EXPECT_EQ(d.itemText(CAboutDlg::IDC_PRODUCT), versionValue("ProductName").value_or("tav"));
        EXPECT_EQ(d.itemText(CAboutDlg::IDC_VERSION), versionValue("ProductVersion").value_or("Version 1.0"));
        EXPECT_EQ(d.itemText(CAboutDlg::IDC_COPYRIGHT), versionValue("LegalCopyright").value_or("Copyright (C)"));
        EXPECT_EQ(d.itemText(CAboutDlg::IDC_COMPANY), versionValue("CompanyName").value_or("Kestrin"));
        EXPECT_EQ(d.itemText(CAboutDlg::IDC_MEMORY), CAboutDlg::MemoryText(memoryStatus().totalPhysical));
        // Free space changes from run to run, so the fixed part of the text is looked for and the
        // number is left open.
        EXPECT_NE(d.itemText(CAboutDlg::IDC_DISK).find(" KB Free on /:"), std::string::npos);
        EXPECT_STREQ(d.item(CAboutDlg::IDC_PRODUCT)->font().logFont().faceName, "System");
        return id::Ok;
    });
    EXPECT_TRUE(executeCommand(app, cmd::AppAbout));
    EXPECT_TRUE(script.ok());
    // This is an assertion because the next line indexes the first entry, which must exist.
    ASSERT_EQ(script.asked().size(), 1u);
    EXPECT_EQ(script.asked()[0].dialogId, CAboutDlg::IDD);
}

// Notices when the window it lives in goes.
struct Watcher : Window {
    // The flag lives in the C++ object, not in the window, so it can still be read after the
    // window has been destroyed.
    bool gone = false;
    void onDestroy() override { gone = true; }
};

TEST(ProgressTest, StepsTo100AndGoesWithItsScopeAlsoOnAnError) {
    // Declared outside the try block so that it outlives the dialog and can be asked afterwards
    // what happened to its window.
    Watcher watcher;
    try {
        CProgressDlg dlg(0xE000, 116);
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(dlg.text(), "tav");
        EXPECT_EQ(dlg.itemText(CProgressDlg::IDC_TEXT), "Unavailable");
        // The member and the control found by its id must be one object, otherwise steps made
        // through the member would not show in the dialog.
        EXPECT_EQ(dlg.item(CProgressDlg::IDC_PROGRESS), &dlg.m_Progress);
        dlg.m_Progress.setStep(10);
        dlg.m_Progress.setPos(0);
        // Ten steps of 10 from position 0 end exactly at 100.
        for (int i = 0; i < 10; ++i) dlg.m_Progress.stepIt();
        EXPECT_EQ(dlg.m_Progress.getPos(), 100);
        const Rect rc = dlg.m_Progress.clientRect();
        // A pixel just inside the right edge, at half height, has the highlight colour only if the
        // bar is drawn filled to its end.
        EXPECT_EQ(dlg.m_Progress.pixel({rc.width() - 2, rc.height() / 2}), sysColor(SysColor::Highlight));
        // The user cannot close it.
        dlg.send(msg::Close);
        dlg.pressButton(id::Cancel);
        EXPECT_TRUE(dlg.isCreated());
        ASSERT_TRUE(watcher.create(&dlg, Rect(0, 0, 1, 1)));
        // Leaving by an exception runs the dialog's destructor during unwinding. The watcher is a
        // child of the dialog, so its window must go as well.
        throw 5;
    } catch (int) {
    }
    EXPECT_TRUE(watcher.gone);
    EXPECT_FALSE(watcher.isCreated());
}

TEST(ProgressTest, TheTextsTheProgramPassesAreInTheTable) {
    const struct { int id; const char* text; } cases[] = {
        {6222, "\nCalculating frequency bands"},
        {6239, "Conversion into new format. Please Note:\n- A new file is being created.\n- You may delete the original file."},
        {33051, "\nCreating Universal File"},
        {33053, "\nCreate waveform"},
    };
    for (const auto& c : cases) {
        // A new dialog for each id, destroyed at the end of the round. The leading line breaks in
        // the expected texts are part of what is compared.
        CProgressDlg dlg(0xE000, c.id);
        EXPECT_EQ(dlg.text(), "tav") << c.id;
        EXPECT_EQ(dlg.itemText(CProgressDlg::IDC_TEXT), c.text) << c.id;
    }
}

} // namespace

namespace {

// The company's emblem stands beside the copyright and company lines; the
// memory and disk lines have no picture before them.
TEST(AboutTest, TheCompanyEmblemStandsBesideTheCompanyLines) {
    CKestApp app;
    ModalScript script;
    script.answerDialog(CAboutDlg::IDD, [](Window& w) {
        auto& d = dynamic_cast<Dialog&>(w);
        const Static* emblem = nullptr;
        for (Window* child : d.children())
            if (auto* s = dynamic_cast<const Static*>(child); s && s->bitmap() == 231) emblem = s;
        EXPECT_NE(emblem, nullptr);
        // The lambda returns a value, so a fatal assertion, which returns nothing, cannot be used
        // in it. This return keeps the lines below from following a null pointer.
        if (!emblem) return id::Ok;
        const Rect e = emblem->windowRect();
        const int middle = (e.top + e.bottom) / 2;
        EXPECT_GE(middle, d.item(CAboutDlg::IDC_COPYRIGHT)->windowRect().top);
        EXPECT_LE(middle, d.item(CAboutDlg::IDC_COMPANY)->windowRect().bottom);
        EXPECT_LE(e.bottom, d.item(CAboutDlg::IDC_MEMORY)->windowRect().top);
        return id::Ok;
    });
    EXPECT_TRUE(executeCommand(app, cmd::AppAbout));
    EXPECT_TRUE(script.ok());
}

} // namespace
