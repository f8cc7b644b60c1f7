/*
 * Follows a set of colour palettes from building its tables, through choosing one in a dialog and
 * handing it to a realize handler, to storing the choice when the set is destroyed. Two things
 * outlive a set and so link the tests: the stored "Palette"/"Last" value, which the fixture
 * deletes before each of its tests, and the static realize handler, which a test that replaces it
 * puts back at its end. Dialogs and message boxes are answered by a ModalScript that must be
 * prepared before the call that opens them. The last test covers palettes made from a bitmap's own
 * colour table.
 */
#include "common/palette.h"

#include <gtest/gtest.h>

#include "common/dib.h"
#include "common/dibpal.h"
#include "common/kestapp.h"
#include "common/palette_dlg.h"
#include "platform/system/settings.h"
#include "platform/ui/modal.h"

namespace {

// Plain ints, so that computed values such as 4 * i can be given in braces without a narrowing
// error.
struct Rgb {
    int r, g, b;
};

::testing::AssertionResult EntryIs(const plat::Palette& p, int i, Rgb want) {
    // Compares the three colours only; the flags have a check of their own in the layout test.
    const plat::PaletteEntry e = p.entry(i);
    if (e.red == want.r && e.green == want.g && e.blue == want.b) return ::testing::AssertionSuccess();
    // The casts make the byte channels print as numbers instead of characters.
    return ::testing::AssertionFailure() << "entry " << i << " is (" << int(e.red) << ", " << int(e.green) << ", "
                                         << int(e.blue) << "), expected (" << want.r << ", " << want.g << ", "
                                         << want.b << ")";
}

class PaletteTest : public ::testing::Test {
protected:
    // An initialised set stores its choice on destruction, so without this a test would start with
    // the palette its predecessor left.
    void SetUp() override { plat::userSettings().deleteValue("Palette", "Last"); }
};

// Entries 16 to 79 are 64 greys in steps of 4, ending at 252, and 80 to 239 are the 160 colours in
// which the palettes differ. Fixed colours sit at both ends, with six black entries next to each
// block of them.
TEST_F(PaletteTest, SixPalettesShareOneLayout) {
    CColorPalettes set;
    ASSERT_TRUE(set.Init());
    ASSERT_EQ(set.GetPaletteCount(), 6);
    const char* names[] = {"Grey", "Blue", "Red", "Green", "Red-Green", "Colorbands"};
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(names[k]);
        EXPECT_EQ(set.GetName(k), names[k]);
        const plat::Palette& p = set.GetPalette(k);
        ASSERT_EQ(p.entryCount(), 256);
        for (int i = 10; i < 16; ++i) EXPECT_TRUE(EntryIs(p, i, {0, 0, 0}));
        for (int i = 240; i < 246; ++i) EXPECT_TRUE(EntryIs(p, i, {0, 0, 0}));
        for (int i = 0; i < 64; ++i) EXPECT_TRUE(EntryIs(p, 16 + i, {4 * i, 4 * i, 4 * i}));
        EXPECT_TRUE(EntryIs(p, 0, {0, 0, 0}));
        EXPECT_TRUE(EntryIs(p, 5, {128, 0, 128}));
        EXPECT_TRUE(EntryIs(p, 9, {166, 202, 240}));
        EXPECT_TRUE(EntryIs(p, 246, {255, 251, 240}));
        EXPECT_TRUE(EntryIs(p, 249, {255, 0, 0}));
        EXPECT_TRUE(EntryIs(p, 250, {0, 255, 0}));
        EXPECT_TRUE(EntryIs(p, 251, {255, 255, 0}));
        EXPECT_TRUE(EntryIs(p, 252, {0, 0, 255}));
        EXPECT_TRUE(EntryIs(p, 255, {255, 255, 255}));
        for (int i = 0; i < 256; ++i) ASSERT_EQ(p.entry(i).flags, plat::kPaletteNoCollapse) << i;
    }
    EXPECT_EQ(set.GetGreyStart(), 16);
    EXPECT_EQ(set.GetColorStart(), 80);
    EXPECT_EQ(set.GetColorCount(), 160);
}

// Exact values matter here, rounding included. Entry 90 of Grey is 15, though ten steps of about
// 1.6 would suggest 16: a running sum falls just short and loses its fraction. Replacing the sum
// by a multiplication could shift entries by one.
TEST_F(PaletteTest, ColourRampsHaveTheirAccumulatedValues) {
    CColorPalettes set;
    set.Init();
    struct Golden {
        int palette, index;
        Rgb rgb;
    };
    // Each row is palette, entry and colour. The rows sit at the ends of ramps and on both sides
    // of a change: in Colorbands, for example, 105 ends one band and 106 starts the next.
    const Golden golden[] = {
        {0, 80, {0, 0, 0}},        {0, 90, {15, 15, 15}},      {0, 239, {254, 254, 254}},
        {1, 90, {0, 0, 31}},       {1, 159, {0, 0, 252}},      {1, 160, {0, 0, 255}},     {1, 239, {252, 252, 255}},
        {2, 90, {31, 0, 0}},       {2, 160, {255, 0, 0}},      {2, 239, {255, 252, 252}},
        {3, 90, {0, 31, 0}},       {3, 160, {0, 255, 0}},      {3, 239, {252, 255, 252}},
        {4, 80, {210, 255, 210}},  {4, 119, {5, 255, 5}},      {4, 120, {0, 255, 0}},     {4, 159, {62, 67, 62}},
        {4, 160, {62, 64, 64}},    {4, 199, {250, 1, 1}},      {4, 200, {255, 0, 0}},     {4, 239, {255, 204, 204}},
        {5, 80, {0, 24, 24}},      {5, 105, {0, 149, 149}},    {5, 106, {0, 0, 64}},      {5, 132, {0, 0, 194}},
        {5, 133, {48, 0, 48}},     {5, 159, {178, 0, 178}},    {5, 160, {96, 0, 0}},      {5, 185, {221, 0, 0}},
        {5, 186, {0, 80, 0}},      {5, 212, {0, 210, 0}},      {5, 213, {112, 112, 0}},   {5, 239, {242, 242, 0}},
    };
    for (const Golden& g : golden) EXPECT_TRUE(EntryIs(set.GetPalette(g.palette), g.index, g.rgb)) << "palette " << g.palette;
}

TEST_F(PaletteTest, StoredChoiceIsValidatedAndWrittenBack) {
    {
        CColorPalettes set;
        set.Init();
        EXPECT_EQ(set.GetCurrent(), 4);   // nothing stored: Red-Green
    }
    // Read after the scope has closed, because the destructor does the writing. The fallback -99
    // would show that nothing was stored.
    EXPECT_EQ(plat::userSettings().getInt("Palette", "Last", -99), 4);
    // Valid numbers are 0 to 5, so 6 is the first one too large. An invalid number selects Grey,
    // whereas a missing one selects Red-Green.
    for (int stored : {7, -1, 6}) {
        plat::userSettings().setInt("Palette", "Last", stored);
        CColorPalettes set;
        set.Init();
        EXPECT_EQ(set.GetCurrent(), 0) << stored;
    }
    plat::userSettings().setInt("Palette", "Last", 5);
    {
        CColorPalettes set;
        set.Init();
        EXPECT_EQ(set.GetCurrent(), 5);
    }
    {
        // Its destructor must not write, or the stored 5 would be lost.
        CColorPalettes never;   // never initialised: keeps the stored choice
    }
    EXPECT_EQ(plat::userSettings().getInt("Palette", "Last", -99), 5);
}

TEST_F(PaletteTest, ChoosingRealisesOnlyOnOkAndNotWhileDeferred) {
    std::vector<int> realised;
    // The red of entry 239 serves as a fingerprint: 255 for Red-Green, 254 for Grey. The handler
    // refers to a local vector, so it has to be replaced before the test returns.
    const auto previousRealizer = CColorPalettes::SetRealizeHandler([&](const plat::Palette& p) {
        realised.push_back(p.entry(239).red);
    });
    // What the dialog offered, and the entry the user picks (-1: Cancel).
    std::vector<std::string> offered;
    int offeredSelection = -1;
    const auto pick = [&](int entry) {
        // The entry is captured by value because this inner function runs after pick has returned,
        // when its parameter is gone.
        return [&, entry](plat::Window& w) {
            auto& dlg = dynamic_cast<CPaletteSelectDlg&>(w);
            EXPECT_EQ(dlg.text(), "Color Palette Selection");
            offered.clear();
            for (int i = 0; i < dlg.m_List.getCount(); ++i) offered.push_back(dlg.m_List.getText(i));
            offeredSelection = dlg.m_List.getCurSel();
            if (entry < 0) return plat::id::Cancel;
            dlg.m_List.chooseIndex(entry);
            return plat::id::Ok;
        };
    };
    {
        CColorPalettes set;
        set.Init(true);   // the splash window shows its own picture
        EXPECT_TRUE(realised.empty());
        // Lifting the deferral realises nothing by itself: after the explicit call below the count
        // is one, not two.
        set.SetRealizationDeferred(false);
        set.Realize();
        ASSERT_EQ(realised.size(), 1u);
        EXPECT_EQ(realised.back(), 255);   // Red-Green entry 239

        plat::ModalScript script;
        // Cancel leaves both the current palette and the number of realisations as they were.
        script.answerDialog(CPaletteSelectDlg::IDD, pick(-1));
        set.ChoosePalette();
        EXPECT_EQ(offered, (std::vector<std::string>{"Grey", "Blue", "Red", "Green", "Red-Green", "Colorbands"}));
        EXPECT_EQ(offeredSelection, 4);
        EXPECT_EQ(set.GetCurrent(), 4);
        EXPECT_EQ(realised.size(), 1u);

        // The dialog still opens on 4 since the cancelled run changed nothing; OK on entry 0 then
        // realises once more.
        script.answerDialog(CPaletteSelectDlg::IDD, pick(0));
        set.ChoosePalette();
        EXPECT_EQ(offeredSelection, 4);
        EXPECT_EQ(set.GetCurrent(), 0);
        ASSERT_EQ(realised.size(), 2u);
        EXPECT_EQ(realised.back(), 254);   // Grey entry 239
        EXPECT_TRUE(script.ok());
    }
    EXPECT_EQ(plat::userSettings().getInt("Palette", "Last", -99), 0);
    CColorPalettes::SetRealizeHandler(previousRealizer);
}

TEST_F(PaletteTest, OkWithoutASelectionKeepsTheDialogOpen) {
    const std::vector<std::string> names = {"Grey", "Blue", "Red"};
    CPaletteSelectDlg dlg(&names, 2, nullptr);   // only the first two are offered
    // Starts with a valid selection, so the -1 expected at the end must come from the dialog run.
    dlg.m_nSelection = 1;
    plat::ModalScript script;
    int count = -1;
    bool stayedOpen = false;
    script.answerDialog(CPaletteSelectDlg::IDD, [&](plat::Window& w) {
        auto& d = dynamic_cast<CPaletteSelectDlg&>(w);
        count = d.m_List.getCount();
        d.m_List.setCurSel(-1);
        // Called directly while nothing is selected: OK must refuse and leave the window in place.
        d.onOK();
        stayedOpen = d.isCreated();
        return plat::id::Ok;   // still no selection: the run ends with Cancel
    });
    EXPECT_EQ(dlg.doModal(), plat::id::Cancel);
    EXPECT_EQ(count, 2);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(dlg.m_nSelection, -1);
}

TEST_F(PaletteTest, TheApplicationHoldsThePaletteSet) {
    // The pointer is null while no application object exists, so this test needs every earlier
    // CKestApp to be gone.
    EXPECT_EQ(CKestApp::Palettes(), nullptr);
    {
        CKestApp app;
        ASSERT_EQ(CKestApp::Palettes(), &app.m_Palettes);
        // Creating the application does not build the palettes; that takes a separate Init.
        EXPECT_FALSE(app.m_Palettes.IsInitialised());
        app.m_Palettes.Init();
        EXPECT_EQ(app.m_Palettes.GetCurrent(), 4);
        plat::ModalScript script;
        script.answerDialog(CPaletteSelectDlg::IDD, [](plat::Window& w) {
            dynamic_cast<CPaletteSelectDlg&>(w).m_List.chooseIndex(2);
            return plat::id::Ok;
        });
        app.m_Palettes.ChoosePalette();
        EXPECT_EQ(app.m_Palettes.GetCurrent(), 2);
    }
    // Going with the application, the set stores its choice.
    EXPECT_EQ(plat::userSettings().getInt("Palette", "Last", -99), 2);
}

TEST_F(PaletteTest, RealizeHandsTheWholeCurrentPaletteToTheInstalledHandler) {
    int firstCalls = 0, secondCalls = 0;
    const plat::Palette* handed = nullptr;
    const auto original = CColorPalettes::SetRealizeHandler([&](const plat::Palette&) { ++firstCalls; });
    // What comes back is the handler being replaced, so "first" holds the one that counts
    // firstCalls.
    const auto first = CColorPalettes::SetRealizeHandler([&](const plat::Palette& p) {
        ++secondCalls;
        handed = &p;
    });
    {
        CColorPalettes set;
        set.Realize();   // nothing built yet: nothing to realise
        EXPECT_EQ(secondCalls, 0);
        ASSERT_TRUE(set.Init());   // not deferred: realised once at start-up
        EXPECT_EQ(secondCalls, 1);
        // The handler gets a reference to the set's own palette, not a copy, so the pointer is
        // good only while the set lives.
        EXPECT_EQ(handed, &set.GetCurrentPalette());
        EXPECT_EQ(handed->entryCount(), 256);

        // Only the handler installed last is called; handing back the
        // previous one restores it, and without any realising does nothing.
        auto second = CColorPalettes::SetRealizeHandler(first);
        set.Realize();
        EXPECT_EQ(firstCalls, 1);
        EXPECT_EQ(secondCalls, 1);
        // An empty handler is allowed: Realize then does nothing.
        CColorPalettes::SetRealizeHandler({});
        set.Realize();
        EXPECT_EQ(firstCalls, 1);
        CColorPalettes::SetRealizeHandler(second);
        set.SetRealizationDeferred(true);
        set.Realize();
        EXPECT_EQ(secondCalls, 1);
        set.SetRealizationDeferred(false);
        set.Realize();
        EXPECT_EQ(secondCalls, 2);
    }
    // The test's handlers refer to its local counters and must not stay installed.
    CColorPalettes::SetRealizeHandler(original);
}

TEST_F(PaletteTest, FiftyPalettesAtMost) {
    CColorPalettes set;
    set.Init();
    std::vector<plat::PaletteEntry> entries(256);
    // The six built-in palettes count towards the limit, so 44 more fit.
    for (int i = set.GetPaletteCount(); i < CColorPalettes::kMaxPalettes; ++i)
        ASSERT_TRUE(set.AddPalette(entries.data(), "extra"));
    plat::ModalScript script;
    // The refusal is reported in message 6008, so its answer has to be ready before the call.
    script.answerMessage(plat::id::Ok, 6008);
    EXPECT_FALSE(set.AddPalette(entries.data(), "one too many"));
    EXPECT_EQ(set.GetPaletteCount(), 50);
    EXPECT_TRUE(script.ok());
}

TEST(DibPalTest, PaletteFromTheBitmapsOwnTable) {
    CDIB dib;
    // The bitmap table stores blue, green, red, while a palette entry starts with red: 30, 20, 10
    // becomes 10, 20, 30.
    dib.GetColorTable()[7] = plat::RgbQuad{30, 20, 10, 0};
    CDIBPal pal;
    EXPECT_EQ(pal.GetNumColors(), 0);
    ASSERT_TRUE(pal.Create(&dib));
    EXPECT_EQ(pal.GetNumColors(), 256);
    EXPECT_EQ(pal.entry(7), (plat::PaletteEntry{10, 20, 30, 0}));
    // An untouched entry shows that a new CDIB starts with a grey table.
    EXPECT_EQ(pal.entry(200), (plat::PaletteEntry{200, 200, 200, 0}));

    dib.GetHeader()->biBitCount = 24;   // no colour table
    std::vector<std::string> trace;
    // The sink writes to the local trace, so the previous one is put back straight after the call.
    const auto previous = SetDibTraceSink([&](std::string_view m) { trace.emplace_back(m); });
    CDIBPal none;
    EXPECT_FALSE(none.Create(&dib));
    SetDibTraceSink(previous);
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.front(), "No color table");

    // A used-colour count beyond any table's room builds no palette.
    dib.GetHeader()->biClrUsed = 1000;
    CDIBPal tooMany;
    EXPECT_FALSE(tooMany.Create(&dib));
}

} // namespace
