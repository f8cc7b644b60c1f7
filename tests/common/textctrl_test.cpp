// Masked numeric edits, text combo item heights, static texts, fonts.
#include <gtest/gtest.h>

#include <string>

#include "common/textctrl.h"
#include "platform/system/sysinfo.h"
#include "platform/ui/dialog.h"
#include "platform/ui/modal.h"

using namespace plat;

namespace {

constexpr int IDC_NUM = 1001, IDC_COMBO = 1002, IDC_BUTTON = 1003, IDC_SPIN = 1004;

::res::DialogDef numTemplate() {
    using C = ::res::ControlDef;
    ::res::DialogDef d;
    d.id = 9100;
    // The spin control names the edit as its buddy, so a step on IDC_SPIN changes IDC_NUM. The
    // combo is of the drop-down kind, which has an edit field of its own, and the button stands
    // for a control without one.
    d.controls = {C{.id = IDC_NUM, .kind = ::res::Ctl::Edit, .row = 0, .col = 0},
                  C{.id = IDC_SPIN, .kind = ::res::Ctl::Spin, .row = 0, .col = 1, .buddy = IDC_NUM},
                  C{.id = IDC_COMBO, .kind = ::res::Ctl::ComboDropDown, .row = 1, .col = 0},
                  C{.id = IDC_BUTTON, .kind = ::res::Ctl::Button, .text = "Go", .row = 2, .col = 0}};
    return d;
}

// Each test gets a new dialog and a new CNumEdit. num is declared after dlg and is therefore
// destroyed first, while the dialog it was attached to still exists. A failed ASSERT in SetUp
// keeps the test body from running.
struct NumEditTest : ::testing::Test {
    Dialog dlg{numTemplate()};
    CNumEdit num;
    void SetUp() override {
        ASSERT_TRUE(dlg.createModeless(nullptr, false));
        clearBeepLog();
    }
    // Empties the field, sends one key press per character and returns what the control then
    // holds, so a refused character is simply absent from the result. The cast through u8 keeps
    // characters above 0x7F from being sign-extended into huge codes.
    std::string type(const std::string& keys) {
        dlg.setItemText(IDC_NUM, "");
        for (char ch : keys) input::keyDown(*dlg.item(IDC_NUM), 0, 0, u32(u8(ch)));
        return dlg.itemText(IDC_NUM);
    }
};

TEST_F(NumEditTest, MaskLetsOnlyItsCharacterClassesThrough) {
    struct Case {
        u16 mask;
        std::string keys, expect;
        std::size_t beeps;
    };
    // The mask is a set of bits. 0x01 alone passes digits but not the minus sign; 0x13 also takes
    // point, minus and control characters; adding 0x20 to get 0x33 lets e and E in. Each refused
    // character costs one beep, so "1e+ 2" under 0x13 leaves "12" and three beeps.
    const Case cases[] = {
        {0x13, "12.-", "12.-", 0},
        {0x13, "1\b2", "2", 0},              // backspace is a control character
        {0x13, "1e+ 2", "12", 3},            // e, + and blank are refused
        {0x33, "1e-5E", "1e-5E", 0},
        {0x33, "x", "", 1},
        {0x01, "-3", "3", 1},
        {0x00, "1\b", "", 2},                // no mask: even control characters are dropped
    };
    for (const Case& c : cases) {
        // The same object is attached to the same control again for each case, so SubclassDlgItem
        // has to accept a repeated call and take over the new mask.
        ASSERT_TRUE(num.SubclassDlgItem(IDC_NUM, &dlg, c.mask));
        clearBeepLog();
        EXPECT_EQ(type(c.keys), c.expect) << "mask " << c.mask << " keys " << c.keys;
        EXPECT_EQ(beepLog().size(), c.beeps) << "mask " << c.mask << " keys " << c.keys;
    }
}

TEST_F(NumEditTest, AParentAnsweringMinusOneSilencesTheBeep) {
    ASSERT_TRUE(num.SubclassDlgItem(IDC_NUM, &dlg, 0x01));
    int asked = 0;
    // The edit asks its parent once for the refused character. The answer -1 suppresses only the
    // sound: the character still does not reach the text.
    dlg.onNotify(IDC_NUM, notify::BadInput, [&](Control&) {
        ++asked;
        return LResult(-1);
    });
    EXPECT_EQ(type("a"), "");
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(beepLog().empty());
}

TEST_F(NumEditTest, SpinStepsStayWithin0To32767) {
    ASSERT_TRUE(num.SubclassDlgItem(IDC_NUM, &dlg, 0x01));
    auto* spin = dlg.itemAs<SpinButton>(IDC_SPIN);
    struct Case {
        const char* start;
        bool up;
        const char* expect;
        std::size_t beeps;
    };
    // Both ends of the range refuse the step instead of wrapping round: 32767 stays on the way up
    // and 0 on the way down, each with one beep. A text that is no number, such as "abc", is left
    // as it is and beeps too.
    for (const Case& c : {Case{"5", true, "6", 0}, Case{"5", false, "4", 0}, Case{"32767", true, "32767", 1},
                          Case{"0", false, "0", 1}, Case{"abc", true, "abc", 1}}) {
        // Text set by the program is not filtered by the mask, which is how "abc" gets into a
        // digits-only field.
        dlg.setItemText(IDC_NUM, c.start);
        clearBeepLog();
        c.up ? spin->stepUp() : spin->stepDown();
        EXPECT_EQ(dlg.itemText(IDC_NUM), c.expect) << c.start;
        EXPECT_EQ(beepLog().size(), c.beeps) << c.start;
        // Focus and selection are checked for refused steps as well: the edit gets the focus and
        // its whole text is selected, for "32767" from 0 to 5.
        EXPECT_EQ(Window::focus(), dlg.item(IDC_NUM));
        const auto sel = dlg.itemAs<Edit>(IDC_NUM)->getSel();
        EXPECT_EQ(sel.first, 0);
        EXPECT_EQ(sel.second, int(std::string(c.expect).size()));
    }
}

TEST_F(NumEditTest, SubclassesTheEditFieldOfAComboAndRefusesButtons) {
    EXPECT_TRUE(num.SubclassDlgItem(IDC_COMBO, &dlg, 0x01));
    auto* combo = dlg.itemAs<ComboBox>(IDC_COMBO);
    // For a combo box the object attaches to the inner edit field, not to the combo itself, so the
    // keys below are sent to that field. An ASSERT, because the rest of the test means nothing
    // with another target.
    ASSERT_EQ(num.GetEdit(), combo->editField());
    input::keyDown(*combo->editField(), 0, 0, 'q');
    input::keyDown(*combo->editField(), 0, 0, '9');
    EXPECT_EQ(combo->windowText(), "9");
    EXPECT_EQ(beepLog().size(), 1u);

    // A refused control must stay untouched, hence the check that the button has no hook. 4711 is
    // an ID the template does not contain.
    CNumEdit other;
    EXPECT_FALSE(other.SubclassDlgItem(IDC_BUTTON, &dlg, 0x01));
    EXPECT_EQ(dlg.item(IDC_BUTTON)->hook(), nullptr);
    EXPECT_FALSE(other.SubclassDlgItem(4711, &dlg, 0x01));
}

TEST(TextComboTest, ItemHeightIsTheHeightOfWPlusTwoRoundedDownToEven) {
    // 13 + 2 = 15 is odd and goes down to 14; 14 + 2 = 16 is even already and stays.
    EXPECT_EQ(CTextComboBox::ItemHeightFromText(13), 14);
    EXPECT_EQ(CTextComboBox::ItemHeightFromText(14), 16);
    EXPECT_EQ(TextHeightOfW(nullptr), 13);   // nothing to measure with
    ::res::DialogDef d;
    d.controls = {::res::ControlDef{.id = 5, .kind = ::res::Ctl::ComboList, .style = ::res::cs::OwnerDraw, .items = {"a", "b"}}};
    Dialog dlg(d);
    CTextComboBox combo;
    // Attached before the dialog is created, because an owner-draw combo asks for its item height
    // while it is being created.
    dlg.subclassItem(5, combo);
    ASSERT_TRUE(dlg.createModeless(nullptr, false));
    const int h = TextHeightOfW(&combo);
    EXPECT_GT(h, 8);
    // Two different heights: the static GetItemHeight gives the padded, even value, while
    // getItemHeight reports the bare height of W. For a W of 13 they would be 14 and 13.
    EXPECT_EQ(CTextComboBox::GetItemHeight(&combo), CTextComboBox::ItemHeightFromText(h));
    EXPECT_EQ(combo.getItemHeight(), h);   // MeasureItem: the height of W
    // A selected item is drawn on the highlight colour.
    combo.renderItem(0, ods::Selected, {60, 16}, [](Dc& dc) {
        // The probe lies near the right end of the 60 pixel wide item, clear of the one-letter
        // text, so it shows the background colour.
        EXPECT_EQ(dc.getPixel({58, 1}), sysColor(SysColor::Highlight));
    });
    combo.renderItem(1, ods::Disabled, {60, 16}, [](Dc& dc) {
        EXPECT_EQ(dc.getPixel({58, 1}), sysColor(SysColor::BtnFace));
    });
}

TEST(KestFontTest, MakeLogFontFillsTheFieldsAndCutsTheFace) {
    LOGFONT lf;
    // 40 characters are more than the face field holds: it has 32 places, the last of them for the
    // terminating zero, so 31 remain.
    const std::string face(40, 'F');
    MakeLogFont(&lf, -13, 700, face.c_str());
    EXPECT_EQ(std::string(lf.faceName), face.substr(0, 31));
    EXPECT_EQ(lf.height, -13);
    EXPECT_EQ(lf.weight, 700);
    EXPECT_EQ(lf.outPrecision, 4);
    EXPECT_EQ(lf.quality, 1);
    EXPECT_EQ(lf.pitchAndFamily, 0x22);
    EXPECT_EQ(lf.charSet, 0);
    EXPECT_EQ(lf.italic + lf.underline + lf.strikeOut + lf.width + lf.escapement + lf.orientation, 0);
    CKestFont f;
    EXPECT_TRUE(f.Create(-11, 400, "Arial"));
    EXPECT_STREQ(f.logFont().faceName, "Arial");
}

TEST(StaticTextTest, PaintsOnTheButtonFaceFromTheLeftOrRightEdge) {
    Window parent;
    ASSERT_TRUE(parent.create(nullptr, Rect(0, 0, 200, 40), 0));
    for (int align : {0, CStaticText::TA_RIGHT}) {
        CStaticText text;
        ASSERT_TRUE(text.create(&parent, Rect(0, 0, 160, 20)));
        text.m_nAlign = align;
        text.SetText("WWW");
        EXPECT_EQ(text.GetText(), "WWW");
        // Paints at once, so that the pixels read below already show the new text and alignment.
        text.updateNow();
        const ColorRef face = sysColor(SysColor::BtnFace);
        bool inkLeft = false, inkRight = false;
        // Each pixel that differs from the button face counts as ink and is booked to the left or
        // right half, split at x = 80. The test needs "WWW" to be narrower than half the control,
        // or ink would turn up on both sides.
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 160; ++x)
                if (text.pixel({x, y}) != face) (x < 80 ? inkLeft : inkRight) = true;
        EXPECT_EQ(inkLeft, align == 0) << align;
        EXPECT_EQ(inkRight, align != 0) << align;
    }
}

TEST(FileFilterTest, HoldsItsFourFields) {
    // The two numbers differ, so mixing up format and bits per pixel would be noticed.
    const CFileFilter f("Bitmap", "bmp", 1, 24);
    EXPECT_EQ(f.m_strName, "Bitmap");
    EXPECT_EQ(f.m_strExt, "bmp");
    EXPECT_EQ(f.m_nFormat, 1);
    EXPECT_EQ(f.m_nBitsPerPixel, 24);
}

} // namespace
