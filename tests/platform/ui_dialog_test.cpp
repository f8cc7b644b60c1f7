// Dialogs from templates: data exchange both ways with validation, radio
// groups, character filters, silent exchange, spin buddies, scripted modal runs.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QShortcut>
#include <QWidget>

#include <string>

#include "platform/gdi/bitmap.h"
#include "platform/system/clock.h"
#include "platform/gdi/dc.h"
#include "platform/ui/control.h"
#include "platform/ui/dialog.h"
#include "platform/ui/loop.h"
#include "platform/ui/modal.h"
#include "platform/ui/progress.h"

using namespace plat;

namespace {

// Drives dialogs built from templates written in code and checks them from both sides: the members
// after an exchange, and the text, focus, checks or pixels of the controls. Most tests create a
// dialog, change controls through the layer's own calls or input::keyDown, then run updateData,
// where true reads the controls into the members and false writes them back. A modal box blocks
// its caller, so a ModalScript must hold the answers before the call that opens the box. Tests
// that measure time switch the global Clock to virtual and back again at their end. The last part
// compares drawn pixels with positions computed from the font, the range or the tab stops.
constexpr int IDD_TEST = 9001;
constexpr int IDC_COUNT = 1001, IDC_GAIN = 1002, IDC_AUTO = 1003, IDC_MODE0 = 1010, IDC_MODE1 = 1011,
              IDC_MODE2 = 1012, IDC_SIDE0 = 1015, IDC_SIDE1 = 1016, IDC_KIND = 1020, IDC_SPIN = 1030,
              IDC_NAME = 1040;

::res::DialogDef testTemplate() {
    using C = ::res::ControlDef;
    using ::res::Ctl;
    ::res::DialogDef d;
    d.id = IDD_TEST;
    d.caption = "Test";
    // The order of the entries matters for the radios: cs::Group on IDC_MODE0 opens one group and
    // cs::Group on IDC_SIDE0 opens the next, which is what keeps the two apart. The three mode
    // buttons have no cell of their own but name the group box 1050, and the spin names the edit
    // it steps through .buddy.
    d.controls = {
        C{.id = -1, .kind = Ctl::Static, .text = "Count:", .row = 0, .col = 0},
        C{.id = IDC_COUNT, .kind = Ctl::Edit, .row = 0, .col = 1},
        C{.id = IDC_SPIN, .kind = Ctl::Spin, .style = ::res::cs::SetBuddyInt, .row = 0, .col = 2, .buddy = IDC_COUNT},
        C{.id = IDC_GAIN, .kind = Ctl::Edit, .row = 1, .col = 1},
        C{.id = IDC_AUTO, .kind = Ctl::CheckBox, .text = "Automatic", .row = 2, .col = 0},
        C{.id = 1050, .kind = Ctl::GroupBox, .text = "Mode", .row = 3, .col = 0, .colSpan = 3},
        C{.id = IDC_MODE0, .kind = Ctl::Radio, .text = "A", .style = ::res::cs::Group, .group = 1050},
        C{.id = IDC_MODE1, .kind = Ctl::Radio, .text = "B", .group = 1050},
        C{.id = IDC_MODE2, .kind = Ctl::Radio, .text = "C", .group = 1050},
        C{.id = IDC_SIDE0, .kind = Ctl::Radio, .text = "Left", .style = ::res::cs::Group, .row = 4, .col = 0},
        C{.id = IDC_SIDE1, .kind = Ctl::Radio, .text = "Right", .row = 4, .col = 1},
        C{.id = IDC_KIND, .kind = Ctl::ComboList, .row = 5, .col = 0, .items = {"one", "two", "three"}},
        C{.id = IDC_NAME, .kind = Ctl::ComboDropDown, .row = 5, .col = 1, .items = {"alpha", "beta"}},
        C{.id = 1, .kind = Ctl::DefButton, .text = "OK", .row = 6, .col = 1},
        C{.id = 2, .kind = Ctl::Button, .text = "Cancel", .row = 6, .col = 2},
    };
    return d;
}

// The dialog most tests share. Its data members start with known values that creation writes into
// the controls, and its counters show which notifications reached the program.
class TestDialog : public Dialog {
public:
    TestDialog() : Dialog(testTemplate()) {
        // The handlers are registered before the dialog is created, so a notification sent while
        // it is being filled would be counted too; a test relies on the count still being 0 then.
        onEditChange(IDC_COUNT, [this] { ++countChanges; });
        onClicked(IDC_AUTO, [this] { ++autoClicks; });
        onSelChange(IDC_KIND, [this] { ++kindChanges; });
        onKillFocus(IDC_COUNT, [this] { ++countKills; });
    }
    // One list of calls serves both directions, with dx carrying which one is running. Every field
    // a test expects to travel must be listed here.
    void doDataExchange(DataExchange& dx) override {
        ddx::text(dx, IDC_COUNT, count);
        // The range check gets the value but no control id, so it must follow the exchange of its
        // own field directly: a failure is expected to put the focus on that field's control.
        ddv::minMaxInt(dx, count, 0, 100);
        ddx::text(dx, IDC_GAIN, gain);
        ddv::minMaxFloat(dx, gain, 0.5f, 10.0f);
        ddx::check(dx, IDC_AUTO, autoMode);
        // A radio group is named by its first button and exchanged as an index from 0: mode 2
        // checks IDC_MODE2, and -1 stands for no button checked.
        ddx::radio(dx, IDC_MODE0, mode);
        ddx::radio(dx, IDC_SIDE0, side);
        ddx::cbIndex(dx, IDC_KIND, kind);
        ddx::cbString(dx, IDC_NAME, name);
    }
    int count = 42;
    float gain = 1.5f;
    int autoMode = 1;
    int mode = 2;
    int side = 0;
    int kind = 1;
    std::string name = "beta";
    int countChanges = 0, autoClicks = 0, kindChanges = 0, countKills = 0;
};

struct DialogTest : ::testing::Test {
    // A mismatch in a script is turned into a test failure without ending the test. The handler is
    // static state, so TearDown clears it for the tests that follow.
    void SetUp() override { ModalScript::setFailureHandler([](const std::string& m) { ADD_FAILURE() << m; }); }
    void TearDown() override { ModalScript::setFailureHandler(nullptr); }
};

TEST_F(DialogTest, ExchangesBothWaysAndAFailingRangeKeepsTheFocusOnTheControl) {
    TestDialog dlg;
    ASSERT_TRUE(dlg.createModeless(nullptr, false));
    // Initialisation wrote the members into the controls.
    EXPECT_EQ(dlg.itemText(IDC_COUNT), "42");
    EXPECT_EQ(dlg.itemText(IDC_GAIN), "1.5");
    EXPECT_EQ(dlg.isItemChecked(IDC_AUTO), 1);
    EXPECT_EQ(dlg.checkedRadioButton(IDC_MODE0, IDC_MODE2), IDC_MODE2);
    EXPECT_EQ(dlg.itemAs<ComboBox>(IDC_KIND)->getCurSel(), 1);
    EXPECT_EQ(dlg.itemText(IDC_NAME), "beta");

    // Out of range: the message names the range, the edit gets the focus, updateData fails.
    dlg.setItemText(IDC_COUNT, "500");
    {
        ModalScript script;
        // The answer is queued first because updateData opens the message itself and does not
        // return until it has been answered.
        script.answerMessage(id::Ok);
        EXPECT_FALSE(dlg.updateData(true));
        ASSERT_EQ(script.asked().size(), 1u);
        EXPECT_EQ(script.asked()[0].text, "Please enter an integer between 0 and 100.");
        EXPECT_TRUE(script.ok());
    }
    EXPECT_EQ(Window::focus(), dlg.item(IDC_COUNT));
    // The whole of the refused text is selected, characters 0 to 3 of "500", so the next key typed
    // replaces it.
    EXPECT_EQ(dlg.itemAs<Edit>(IDC_COUNT)->getSel(), (std::pair<int, int>{0, 3}));

    // Not a number at all, and a float out of range.
    for (auto [id, text, expectId, expectText] :
         {std::tuple{IDC_COUNT, "12x", IDS_PARSE_INT, ""},
          std::tuple{IDC_GAIN, "20", 0, "Please enter a number between 0.5 and 10."}}) {
        // Both edits get valid values first, so the one bad text set below is the only reason to
        // fail and exactly one message appears. For "12x" the message is matched by its id and the
        // empty expectText skips the comparison; for "20" the text is compared.
        dlg.setItemText(IDC_COUNT, "7");
        dlg.setItemText(IDC_GAIN, "2");
        dlg.setItemText(id, text);
        ModalScript script;
        script.answerMessage(id::Ok, expectId);
        EXPECT_FALSE(dlg.updateData(true)) << text;
        ASSERT_EQ(script.asked().size(), 1u);
        if (*expectText) {
            EXPECT_EQ(script.asked()[0].text, expectText);
        }
        EXPECT_EQ(Window::focus(), dlg.item(id));
    }

    // Valid values come back into the members.
    dlg.setItemText(IDC_COUNT, " 99 ");
    dlg.setItemText(IDC_GAIN, "2.25");
    dlg.checkItem(IDC_AUTO, 0);
    dlg.itemAs<ComboBox>(IDC_KIND)->setCurSel(2);
    dlg.setItemText(IDC_NAME, "gamma");
    ASSERT_TRUE(dlg.updateData(true));
    // Blanks around a number are accepted, so " 99 " reads as 99. "gamma" is not among the combo's
    // entries and still comes back, since a drop-down combo takes free text.
    EXPECT_EQ(dlg.count, 99);
    EXPECT_FLOAT_EQ(dlg.gain, 2.25f);
    EXPECT_EQ(dlg.autoMode, 0);
    EXPECT_EQ(dlg.kind, 2);
    EXPECT_EQ(dlg.name, "gamma");
}

TEST_F(DialogTest, RadioGroupIsAnIndexAndGroupsStayApart) {
    TestDialog dlg;
    ASSERT_TRUE(dlg.createModeless(nullptr, false));
    // The group starts with IDC_MODE2 checked, from mode = 2, so this click must also clear
    // another button. IDC_SIDE0 is checked from side = 0 and has to stay so.
    dlg.itemAs<Button>(IDC_MODE0)->click();
    EXPECT_EQ(dlg.isItemChecked(IDC_MODE0), 1);
    EXPECT_EQ(dlg.isItemChecked(IDC_MODE2), 0);
    // The next group is not touched by the first one's click.
    EXPECT_EQ(dlg.isItemChecked(IDC_SIDE0), 1);
    dlg.itemAs<Button>(IDC_SIDE1)->click();
    EXPECT_EQ(dlg.isItemChecked(IDC_MODE0), 1);
    ASSERT_TRUE(dlg.updateData(true));
    EXPECT_EQ(dlg.mode, 0);
    EXPECT_EQ(dlg.side, 1);
    // Writing an index checks exactly that button; -1 checks none.
    dlg.mode = 1;
    dlg.updateData(false);
    EXPECT_EQ(dlg.checkedRadioButton(IDC_MODE0, IDC_MODE2), IDC_MODE1);
    dlg.mode = -1;
    dlg.updateData(false);
    // With no button checked the result is 0, not an id of the range, and reading the group back
    // gives -1 rather than 0, which would mean the first button.
    EXPECT_EQ(dlg.checkedRadioButton(IDC_MODE0, IDC_MODE2), 0);
    ASSERT_TRUE(dlg.updateData(true));
    EXPECT_EQ(dlg.mode, -1);
}

TEST_F(DialogTest, NotificationsAreSilentWhileTheDialogWritesItsData) {
    TestDialog dlg;
    ASSERT_TRUE(dlg.createModeless(nullptr, false));
    EXPECT_EQ(dlg.countChanges, 0);   // initialisation wrote "42" silently
    dlg.count = 7;
    dlg.updateData(false);
    // The dialog's setItemText is silent as well, unlike setWindowText called on the edit itself
    // further down, which is counted.
    dlg.setItemText(IDC_COUNT, "8");
    EXPECT_EQ(dlg.countChanges, 0);
    // Typing is heard, and so is the program's own change outside the exchange.
    auto* edit = dlg.itemAs<Edit>(IDC_COUNT);
    // The character goes in at the end of the text, so "8" becomes "85", and this is the first
    // change counted.
    input::keyDown(*edit, 0, 0, '5');
    EXPECT_EQ(edit->windowText(), "85");
    EXPECT_EQ(dlg.countChanges, 1);
    edit->setWindowText("3");
    EXPECT_EQ(dlg.countChanges, 2);
    // Clicks and selections by the user; setCheck/setCurSel by the program are silent.
    dlg.checkItem(IDC_AUTO, 0);
    dlg.itemAs<ComboBox>(IDC_KIND)->setCurSel(0);
    EXPECT_EQ(dlg.autoClicks, 0);
    EXPECT_EQ(dlg.kindChanges, 0);
    // pressButton and chooseIndex act as the user would and are notified; checkItem and setCurSel
    // only set the state. The box was cleared above, so the press toggles it back to 1.
    dlg.pressButton(IDC_AUTO);
    dlg.itemAs<ComboBox>(IDC_KIND)->chooseIndex(2);
    EXPECT_EQ(dlg.autoClicks, 1);
    EXPECT_EQ(dlg.isItemChecked(IDC_AUTO), 1);
    EXPECT_EQ(dlg.kindChanges, 1);
    // Focus leaving the edit is reported.
    dlg.gotoItem(IDC_COUNT);
    // The first gotoItem puts the focus into the edit; only this second one takes it away, hence
    // one kill-focus and not two.
    dlg.gotoItem(IDC_GAIN);
    EXPECT_EQ(dlg.countKills, 1);
    // A disabled button cannot be pressed.
    dlg.enableItem(IDC_AUTO, false);
    dlg.pressButton(IDC_AUTO);
    EXPECT_EQ(dlg.autoClicks, 1);
}

// A hook that lets only digits (and backspace) into an edit.
struct DigitsOnly : ControlHook {
    int refused = 0;
    // Returning true lets the character go on to the control, false drops it. Backspace arrives
    // here as a character too, so without its own case the user could not delete.
    bool onChar(Control&, u32 ch) override {
        if ((ch >= '0' && ch <= '9') || ch == key::Back) return true;
        ++refused;
        return false;
    }
};

TEST_F(DialogTest, CharacterFilterRefusesCharactersAlsoInAComboField) {
    TestDialog dlg;
    ASSERT_TRUE(dlg.createModeless(nullptr, false));
    DigitsOnly filter;
    auto* edit = dlg.itemAs<Edit>(IDC_COUNT);
    edit->setHook(&filter);
    dlg.setItemText(IDC_COUNT, "");
    // Traced: "1", 'a' refused, "12", '-' refused, backspace leaves "1", then "17". That makes two
    // refusals, as backspace passes the filter.
    for (u32 ch : {u32('1'), u32('a'), u32('2'), u32('-'), u32(key::Back), u32('7')}) input::keyDown(*edit, 0, 0, ch);
    EXPECT_EQ(edit->windowText(), "17");
    EXPECT_EQ(filter.refused, 2);

    auto* combo = dlg.itemAs<ComboBox>(IDC_NAME);
    // The text part of a drop-down combo is a control of its own, so the hook is set on that field
    // and not on the combo. What is typed there is then read through the combo's windowText.
    ASSERT_NE(combo->editField(), nullptr);
    EXPECT_TRUE(combo->editField()->isClass("EDIT"));
    combo->editField()->setHook(&filter);
    combo->setWindowText("");
    input::keyDown(*combo->editField(), 0, 0, 'x');
    input::keyDown(*combo->editField(), 0, 0, '4');
    EXPECT_EQ(combo->windowText(), "4");
}

TEST_F(DialogTest, SpinStepsItsBuddyWithinItsRange) {
    TestDialog dlg;
    ASSERT_TRUE(dlg.createModeless(nullptr, false));
    auto* spin = dlg.itemAs<SpinButton>(IDC_SPIN);
    ASSERT_EQ(spin->buddy(), dlg.item(IDC_COUNT));
    // The edit holds 42, so one step up reaches the upper limit 43 and the next one stays there
    // instead of wrapping to 0.
    spin->setRange(0, 43);
    spin->stepUp();
    EXPECT_EQ(dlg.itemText(IDC_COUNT), "43");
    spin->stepUp();
    EXPECT_EQ(dlg.itemText(IDC_COUNT), "43");
    spin->stepDown();
    EXPECT_EQ(dlg.itemText(IDC_COUNT), "42");
}

// Holding an arrow repeats the step; after the acceleration's time the
// steps grow to its increment.
TEST_F(DialogTest, HeldSpinArrowRepeatsAndAcceleratesAfterTwoSeconds) {
    // Steps are timed by the virtual clock, so the times checked below do not depend on the speed
    // of the machine. Clock::now() is read again as the start just before the arrow is pressed.
    Clock::setVirtual(true, Clock::fromMs(10000));
    TestDialog dlg;
    ASSERT_TRUE(dlg.createModeless(nullptr, false));
    auto* spin = dlg.itemAs<SpinButton>(IDC_SPIN);
    spin->setRange(0, 1000);
    // Each pair is seconds held and increment: from 2 seconds on, a step adds 5 instead of 1.
    spin->setAccel({{2, 5}});
    dlg.setItemText(IDC_COUNT, "0");
    struct Step {
        i64 ms;
        int value;
    };
    std::vector<Step> steps;
    const i64 start = Clock::now();
    // The buddy already has its new value when the scroll notification arrives, so the handler can
    // record it together with the time. The lambda holds steps and start by reference, and both
    // outlive the presses below.
    dlg.onNotify(IDC_SPIN, notify::Scroll, [&](Control&) {
        steps.push_back({(Clock::now() - start) / Clock::fromMs(1), int(*dlg.itemInt(IDC_COUNT))});
        return LResult(0);
    });
    spin->pressArrow(true);
    pumpFor(Clock::fromMs(3000));
    spin->releaseArrow();
    const std::size_t held = steps.size();
    pumpFor(Clock::fromMs(1000));
    EXPECT_EQ(steps.size(), held);   // let go, it stops
    ASSERT_GT(held, 10u);
    EXPECT_EQ(steps[0].value, 1);    // the press itself steps once
    int ones = 0, fives = 0;
    // Each difference is judged by the time of the later step: one recorded at 1999 ms must add 1,
    // one at 2000 ms must add 5. The range of 0 to 1000 has to be wide enough that no step is cut
    // short at its end.
    for (std::size_t i = 1; i < held; ++i) {
        const int delta = steps[i].value - steps[i - 1].value;
        EXPECT_EQ(delta, steps[i].ms < 2000 ? 1 : 5) << "at " << steps[i].ms << " ms";
        (delta == 1 ? ones : fives)++;
    }
    EXPECT_GT(ones, 5);
    EXPECT_GT(fives, 5);
    Clock::setVirtual(false);
}

TEST_F(DialogTest, ScriptedModalRunSetsValuesAndPressesAButton) {
    {
        TestDialog dlg;
        ModalScript script;
        // The callback runs once the dialog with this id is open in doModal, and the id it returns
        // closes the dialog as that button would. OK reads the controls back, which is how 64 and
        // the clicked radio reach the members.
        script.answerDialog(IDD_TEST, [](Window& w) {
            auto& d = dynamic_cast<Dialog&>(w);
            EXPECT_EQ(d.itemText(IDC_COUNT), "42");   // initialised before the script runs
            d.setItemText(IDC_COUNT, "64");
            d.itemAs<Button>(IDC_MODE1)->click();
            return id::Ok;
        });
        EXPECT_EQ(dlg.doModal(), id::Ok);
        EXPECT_EQ(dlg.count, 64);
        EXPECT_EQ(dlg.mode, 1);
        EXPECT_FALSE(dlg.isCreated());
        EXPECT_TRUE(script.ok());
    }
    {
        // A failing check keeps the dialog from closing with OK.
        TestDialog dlg;
        ModalScript script;
        script.answerDialog(IDD_TEST, [](Window& w) {
            dynamic_cast<Dialog&>(w).setItemText(IDC_COUNT, "101");
            return id::Ok;
        });
        // 101 is above the limit of 100, so OK raises the range message, which needs an answer of
        // its own. The dialog refuses to close with OK, and the scripted run ends with Cancel.
        script.answerMessage(id::Ok);
        EXPECT_EQ(dlg.doModal(), id::Cancel);
        EXPECT_TRUE(script.ok());
    }
    {
        // The script may press the dialog's own buttons.
        TestDialog dlg;
        ModalScript script;
        script.answerDialog(IDD_TEST, [](Window& w) {
            dynamic_cast<Dialog&>(w).pressButton(id::Cancel);
            return id::Ok;
        });
        // The button pressed inside the script decides the result; the OK returned afterwards does
        // not replace it.
        EXPECT_EQ(dlg.doModal(), id::Cancel);
    }
}

TEST_F(DialogTest, ControlsAreLaidOutAndDialogUnitsFollowTheFont) {
    TestDialog dlg;
    ASSERT_TRUE(dlg.createModeless(nullptr, false));
    const Size base = dlg.dialogBaseUnits();
    EXPECT_GT(base.cx, 2);
    EXPECT_GT(base.cy, 8);
    // A dialog unit is a quarter of the base width and an eighth of the base height, so 4 by 8
    // units map to exactly one base unit.
    EXPECT_EQ(dlg.mapDialogRect(Rect(0, 0, 4, 8)), Rect(0, 0, base.cx, base.cy));
    const Rect count = dlg.item(IDC_COUNT)->windowRect();
    const Rect gain = dlg.item(IDC_GAIN)->windowRect();
    EXPECT_GT(count.width(), 10);
    EXPECT_LE(count.bottom, gain.top);   // row 0 above row 1
    EXPECT_GT(dlg.windowRect().width(), count.right);
    EXPECT_EQ(dlg.defaultButton(), 1);
}

// A control the program binds to a template id replaces the default one.
class CountingEdit : public Edit {
public:
    int chars = 0;

protected:
    void onChar(u32 ch, u32 repeat) override {
        ++chars;
        // The base call inserts the character; without it the key would be counted but the text
        // would stay "42".
        Edit::onChar(ch, repeat);
    }
};

TEST_F(DialogTest, SubclassedItemTakesTheCellAndTheText) {
    TestDialog dlg;
    CountingEdit mine;
    // Bound before creation, the control takes the template's place for this id and is filled by
    // the first exchange, hence "1.5".
    dlg.subclassItem(IDC_GAIN, mine);   // before creation
    ASSERT_TRUE(dlg.createModeless(nullptr, false));
    EXPECT_EQ(dlg.item(IDC_GAIN), &mine);
    EXPECT_EQ(mine.windowText(), "1.5");
    CountingEdit later;
    dlg.subclassItem(IDC_COUNT, later);   // after creation
    EXPECT_EQ(dlg.item(IDC_COUNT), &later);
    EXPECT_EQ(later.windowText(), "42");
    // Replacing an edit in a live dialog must carry over its text and also redirect the spin,
    // which would otherwise go on stepping the control that was replaced.
    EXPECT_EQ(dlg.itemAs<SpinButton>(IDC_SPIN)->buddy(), &later);
    input::keyDown(later, 0, 0, '1');
    EXPECT_EQ(later.chars, 1);
    EXPECT_EQ(dlg.itemText(IDC_COUNT), "421");
}

TEST(MnemonicText, AmpersandsMarkTheLetterAndADoubledOneShowsItself) {
    // The index counts in the text shown, not in the source: in "A && &b" the b is at 6, but at 4
    // in "A & b". The key is upper case, the first mark wins, a lone ampersand at the end is
    // dropped, and -1 with key 0 means no mnemonic.
    const struct { const char* text; const char* shown; int index; int key; } cases[] = {
        {"&Frequency :", "Frequency :", 0, 'F'},
        {"R&emeasure", "Remeasure", 1, 'E'},
        {"Save && Load", "Save & Load", -1, 0},
        {"A && &b", "A & b", 4, 'B'},
        {"&First &second", "First second", 0, 'F'},
        {"plain", "plain", -1, 0},
        {"end&", "end", -1, 0},
    };
    for (const auto& c : cases) {
        const MnemonicText m = parseMnemonic(c.text);
        EXPECT_EQ(m.shown, c.shown) << c.text;
        EXPECT_EQ(m.index, c.index) << c.text;
        EXPECT_EQ(m.key, c.key) << c.text;
    }
}

namespace {

constexpr int IDD_LABELS = 9002, IDC_FREQ_LABEL = 2001, IDC_FREQ = 2002, IDC_SAVE_LABEL = 2003, IDC_OTHER = 2004;

::res::DialogDef labelTemplate() {
    using C = ::res::ControlDef;
    using ::res::Ctl;
    ::res::DialogDef d;
    d.id = IDD_LABELS;
    d.caption = "Labels";
    // No label entry names its field; each label is simply followed by its edit. Keep that order,
    // as Alt+F is expected to reach IDC_FREQ from the label before it.
    d.controls = {
        C{.id = IDC_FREQ_LABEL, .kind = Ctl::Static, .text = "&Frequency :", .row = 0, .col = 0},
        C{.id = IDC_FREQ, .kind = Ctl::Edit, .row = 0, .col = 1},
        C{.id = IDC_SAVE_LABEL, .kind = Ctl::Static, .text = "Save && Load", .row = 1, .col = 0},
        C{.id = IDC_OTHER, .kind = Ctl::Edit, .row = 1, .col = 1},
    };
    return d;
}

// The pixels in which `label` differs from `text` drawn in its font and colours.
std::vector<Point> differencesFrom(Control& label, const std::string& text) {
    label.redrawNow();
    const Rect rc = label.clientRect();
    // The reference has the size of the label's client area and its background colour, and the
    // text is drawn at the top left with a transparent background. An empty result therefore means
    // the label matches pixel for pixel.
    Bitmap ref(rc.width(), rc.height(), sysColor(SysColor::BtnFace));
    {
        Dc dc(ref);
        label.font().select(dc);
        dc.setBkTransparent(true);
        dc.setTextColor(sysColor(SysColor::BtnText));
        dc.textOut({0, 0}, text);
    }
    std::vector<Point> diff;
    for (int y = 0; y < rc.height(); ++y)
        for (int x = 0; x < rc.width(); ++x)
            if (label.pixel({x, y}) != ref.pixel(x, y)) diff.push_back({x, y});
    return diff;
}

} // namespace

TEST_F(DialogTest, StaticTextsTakeTheAmpersandAsAMnemonic) {
    Dialog dlg(labelTemplate());
    ASSERT_TRUE(dlg.createModeless(nullptr, true));
    Control& freq = *dlg.item(IDC_FREQ_LABEL);
    Control& save = *dlg.item(IDC_SAVE_LABEL);

    // "&&" shows one ampersand and nothing else.
    EXPECT_TRUE(differencesFrom(save, "Save & Load").empty());

    // The marked letter is the text without the mark plus an underline of
    // that letter's width, in one row below the baseline.
    const std::vector<Point> diff = differencesFrom(freq, "Frequency :");
    ASSERT_FALSE(diff.empty());
    // The small bitmap is only there to give a Dc for measuring in the label's font; nothing is
    // drawn on it.
    Bitmap probe(4, 4);
    Dc dc(probe);
    freq.font().select(dc);
    const int letter = dc.textExtent("F").cx;
    const int row = dc.textMetrics().ascent + 1;
    for (const Point& p : diff) {
        EXPECT_EQ(p.y, row) << p.x;
        EXPECT_LT(p.x, letter);
    }
    // Together with the loop this fixes the underline completely: the points are distinct, lie in
    // one row and have x below letter, so as many points as the letter is wide means no gap. For
    // an F 7 pixels wide they are x 0 to 6.
    EXPECT_EQ(int(diff.size()), letter);

    // Alt+F gives the focus to the field the label names.
    dlg.item(IDC_OTHER)->setFocus();
    const auto shortcuts = freq.widget()->findChildren<QShortcut*>();
    ASSERT_EQ(shortcuts.size(), 1);
    EXPECT_EQ(shortcuts[0]->key(), QKeySequence(Qt::ALT | Qt::Key_F));
    // The signal is emitted directly instead of sending Alt+F as a key event. The focus was put on
    // IDC_OTHER before, so finding it on IDC_FREQ can only come from the shortcut.
    emit shortcuts[0]->activated();
    EXPECT_EQ(Window::focus(), dlg.item(IDC_FREQ));
    EXPECT_TRUE(save.widget()->findChildren<QShortcut*>().isEmpty()) << "no mnemonic, no shortcut";
    dlg.destroy();
}

TEST_F(DialogTest, ProgressWindowPaintsEachStepAtOnce) {
    ::res::DialogDef def;
    def.id = 9002;
    def.controls = {::res::ControlDef{.id = 50, .kind = ::res::Ctl::Progress, .row = 0, .col = 0, .width = 100}};
    Dialog dlg(def);
    ASSERT_TRUE(dlg.createModeless(nullptr, true));
    auto* bar = dlg.itemAs<ProgressCtrl>(50);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->lower(), 0);
    EXPECT_EQ(bar->upper(), 100);
    bar->setStep(25);
    const Rect rc = bar->clientRect();
    const ColorRef fill = sysColor(SysColor::Highlight);
    const int y = rc.height() / 2;
    for (int k = 1; k <= 4; ++k) {
        bar->stepIt();   // no return to the loop in between
        EXPECT_EQ(bar->getPos(), 25 * k);
        const int inner = rc.width() - 2;
        // The fill starts after a one-pixel border. With a client width of 102, inner is 100 and
        // the second step gives edge 51: pixel 50 must be filled and pixel 52 must not. At k = 4
        // the pixel past the edge would lie outside the bar, so it is not read.
        const int edge = 1 + inner * 25 * k / 100;
        EXPECT_EQ(bar->pixel({edge - 1, y}), fill) << k;
        if (k < 4) {
            EXPECT_NE(bar->pixel({edge + 1, y}), fill) << k;
        }
    }
    EXPECT_EQ(bar->getPos(), 100);
}

// With a minimum interval a position waits for the clock, but an end of the
// range shows at once.
TEST_F(DialogTest, ProgressWindowWithIntervalPaintsWhenTheClockAllows) {
    Clock::setVirtual(true, Clock::fromMs(20000));
    ::res::DialogDef def;
    def.id = 9002;
    def.controls = {::res::ControlDef{.id = 50, .kind = ::res::Ctl::Progress, .row = 0, .col = 0, .width = 100}};
    Dialog dlg(def);
    ASSERT_TRUE(dlg.createModeless(nullptr, true));
    auto* bar = dlg.itemAs<ProgressCtrl>(50);
    ASSERT_NE(bar, nullptr);
    bar->setMinimumInterval(Clock::fromMs(40));
    const Rect rc = bar->clientRect();
    const ColorRef fill = sysColor(SysColor::Highlight);
    const int y = rc.height() / 2;
    // Tests the last pixel a bar filled to this percentage would cover, counted inside the
    // one-pixel border.
    const auto filledTo = [&](int percent) { return bar->pixel({1 + (rc.width() - 2) * percent / 100 - 1, y}) == fill; };
    struct Step {
        i64 advanceMs;
        int pos;
        int shown;   // the position the bar shows after the step
    };
    // With 40 ms between paints, 30 is painted after the first 50 ms. Then 50 comes 10 ms later
    // and 60 at 39 ms, so both wait; one more millisecond makes 40 and 70 is painted. 100 and 0
    // are the ends of the range and show with no time passed.
    const Step steps[] = {{50, 30, 30}, {10, 50, 30}, {29, 60, 30}, {1, 70, 70}, {0, 100, 100}, {0, 0, 0}};
    for (const Step& s : steps) {
        Clock::advance(Clock::fromMs(s.advanceMs));
        bar->setPos(s.pos);
        EXPECT_EQ(bar->getPos(), s.pos);
        // A bar at 0 has no filled pixel to look for, and one at 100 has nothing beyond it. In
        // between, the pixel 5 percent further on must be unfilled, which shows that a waiting
        // position such as 50 has not been painted early.
        if (s.shown > 0) {
            EXPECT_TRUE(filledTo(s.shown)) << s.pos;
        }
        if (s.shown < 100) {
            EXPECT_FALSE(filledTo(s.shown + 5)) << s.pos;
        }
    }
    Clock::setVirtual(false);
}

} // namespace

namespace {

constexpr int IDD_LIST_TEST = 9002, IDC_COLUMNS = 1060;

class ColumnsDialog : public Dialog {
public:
    // The template is filled by position here, so this constructor depends on the order of the
    // fields in DialogDef.
    ColumnsDialog()
        : Dialog(::res::DialogDef{IDD_LIST_TEST, "Columns", 0, "Sans Serif", 8,
                                {::res::ControlDef{.id = IDC_COLUMNS, .kind = ::res::Ctl::ListBox, .row = 0, .col = 0,
                                                 .rowSpan = 4, .width = 300}}}) {}
};

// The leftmost dark pixel of list row `row` at or right of `from`, -1 for none.
int inkFrom(const QImage& img, const QRect& row, int from) {
    // Columns are scanned from left to right and each from top to bottom, so the first hit is the
    // leftmost. The limit of 100 counts only clearly dark pixels and passes over faint smoothed
    // edges.
    for (int x = std::max(from, row.left()); x <= row.right(); ++x)
        for (int y = row.top(); y <= row.bottom(); ++y)
            if (qGray(img.pixel(x, y)) < 100) return x;
    return -1;
}

// Where the last glyph of list row `row` begins, -1 for an empty row.
int lastGlyphStart(const QImage& img, const QRect& row) {
    const auto inked = [&](int x) {
        for (int y = row.top(); y <= row.bottom(); ++y)
            if (qGray(img.pixel(x, y)) < 100) return true;
        return false;
    };
    // The row may be wider than the picture, so the start is clamped to it. The search then goes
    // left over blank columns to the end of the ink, and on over inked columns to where that ink
    // begins; glyphs that touch would count as one.
    int x = std::min(row.right(), img.width() - 1);
    while (x >= row.left() && !inked(x)) --x;
    if (x < row.left()) return -1;
    while (x > row.left() && inked(x - 1)) --x;
    return x;
}

} // namespace

// Tab stops put the tab-separated parts of every item into columns: the
// part after a tab starts at the same place whatever came before it.
TEST_F(DialogTest, ListBoxTabStopsLineTheColumnsUp) {
    ColumnsDialog dlg;
    ASSERT_TRUE(dlg.createModeless(nullptr, true));
    auto* list = dlg.itemAs<ListBox>(IDC_COLUMNS);
    ASSERT_NE(list, nullptr);
    list->setTabStops({60, 120});
    // Tab stops are given in dialog units, so the expected pixels come from the same mapping the
    // dialog uses for its own rectangles.
    const int stop1 = dlg.mapDialogRect(Rect(0, 0, 60, 0)).right, stop2 = dlg.mapDialogRect(Rect(0, 0, 120, 0)).right;
    EXPECT_EQ(list->tabStopPixels(), (std::vector<int>{stop1, stop2}));
    for (const char* line : {"A\tx", "Longer words\tx", "\tSecond\tx", "A first column that runs on past both of the stops\tx"})
        list->addString(line);
    EXPECT_EQ(list->getText(2), "\tSecond\tx");   // the text keeps its tabs
    auto* w = qobject_cast<QListWidget*>(list->inner());
    ASSERT_NE(w, nullptr);
    // The list is made 300 dialog units wide before it is grabbed, so the columns beyond the
    // second stop at 120 are in the picture.
    w->resize(dlg.mapDialogRect(Rect(0, 0, 300, 0)).right, w->height());
    const QImage img = w->grab().toImage();
    // Item rectangles are the viewport's, inside the list's frame.
    const auto row = [&](int i) { return w->visualItemRect(w->item(i)).translated(w->viewport()->pos()); };
    // Stops are measured from where the text begins, not from the edge of the list, so this
    // position is added to each stop below.
    const int origin = inkFrom(img, row(0), 0);   // the "A" of the first column
    ASSERT_GE(origin, 0);
    // Row 0 "A", then x at the first stop; row 1 the same x after longer text.
    const int x0 = inkFrom(img, row(0), origin + stop1 - 4);
    ASSERT_GE(x0, 0);
    // The search starts 4 pixels before the stop, past the "A", and 3 pixels of tolerance allow
    // for the blank space at the side of a glyph.
    EXPECT_NEAR(x0, origin + stop1, 3);
    EXPECT_EQ(inkFrom(img, row(1), origin + stop1 - 4), x0);
    // A leading tab puts "Second" at the first stop and the next part at the second.
    EXPECT_NEAR(inkFrom(img, row(2), 0), origin + stop1, 3);
    EXPECT_NEAR(inkFrom(img, row(2), origin + stop2 - 4), origin + stop2, 3);
    // Text past the last stop: the tab goes on at the last stops' spacing.
    const int step = stop2 - stop1;
    const int x3 = lastGlyphStart(img, row(3));
    ASSERT_GT(x3, origin + stop2);
    // The remainder is the distance past the nearest stop to the left. With stops at 90 and 180
    // and origin 5, an x at 365 gives 0 and one at 364 gives 89, just short of a stop, so values
    // near either end of the step are accepted. The check above keeps the dividend positive.
    const int off = (x3 - origin - stop2) % step;
    EXPECT_TRUE(off <= 3 || off >= step - 3) << x3;
}
