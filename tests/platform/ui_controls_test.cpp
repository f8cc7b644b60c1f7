// Template controls as Qt shows them: what Qt shows and enables is what the
// layer says, in every template of the resources; a control the template
// hides stays hidden until the program shows it; an editable combo keeps what
// is typed; a combo is as tall as its closed box; a buddy spin is as tall as
// its edit and the rows stay at the top; a no-selection list selects nothing.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QWidget>

#include <string>

#include "platform/ui/control.h"
#include "platform/ui/dialog.h"
#include "platform/ui/loop.h"
#include "resources/dialogs.h"
#include "support/highlighted.h"

using namespace plat;

namespace {

using C = ::res::ControlDef;
using ::res::Ctl;

// A template dialog, created and shown.
struct Shown {
    explicit Shown(const ::res::DialogDef& def) : dlg(def) {
        created = dlg.createModeless(nullptr, true);
        pumpEvents();
    }
    ~Shown() {
        if (dlg.isCreated()) dlg.destroy();
    }
    Dialog dlg;
    bool created = false;
};

::res::DialogDef oneRow(std::vector<C> controls) {
    ::res::DialogDef d;
    d.id = 9101;
    d.caption = "Controls";
    d.controls = std::move(controls);
    return d;
}

std::string nameOf(const Control& c) { return std::string(c.className()) + " " + std::to_string(c.id()); }

// Every control of `dlg`: Qt shows and enables it exactly when the layer does.
void expectQtAsLayer(Dialog& dlg, const std::string& where) {
    for (Window* w : dlg.children()) {
        auto* c = dynamic_cast<Control*>(w);
        if (!c || !c->widget()) continue;
        EXPECT_EQ(c->widget()->isVisible(), c->isVisible()) << where << ", " << nameOf(*c);
        EXPECT_EQ(c->widget()->isEnabled(), c->isEnabled()) << where << ", " << nameOf(*c);
    }
}

} // namespace

TEST(TemplateControls, QtShowsAndEnablesWhatTheLayerSaysInEveryTemplate) {
    ASSERT_GT(::res::allDialogs().size(), 30u);
    for (const ::res::DialogDef& def : ::res::allDialogs()) {
        Shown s(def);
        const std::string where = "template " + std::to_string(def.id);
        ASSERT_TRUE(s.created) << where;
        expectQtAsLayer(s.dlg, where);
        // The layer follows the template: hidden and disabled controls as marked.
        for (const C& c : def.controls) {
            if (c.id <= 0) continue;
            const Control* item = s.dlg.item(c.id);
            ASSERT_NE(item, nullptr) << where << ", control " << c.id;
            EXPECT_EQ(item->isVisible(), !(c.style & ::res::cs::Hidden)) << where << ", control " << c.id;
            EXPECT_EQ(item->isEnabled(), !(c.style & ::res::cs::Disabled)) << where << ", control " << c.id;
        }
        // What the program shows appears; what it disables greys, and back.
        for (const C& c : def.controls)
            if (c.id > 0 && (c.style & ::res::cs::Hidden)) s.dlg.showItem(c.id, true);
        expectQtAsLayer(s.dlg, where + " after showing its hidden controls");
        for (const C& c : def.controls) {
            if (c.id <= 0) continue;
            Control* item = s.dlg.item(c.id);
            s.dlg.enableItem(c.id, false);
            EXPECT_FALSE(item->widget()->isEnabled()) << where << ", control " << c.id;
            s.dlg.enableItem(c.id, true);
            EXPECT_TRUE(item->widget()->isEnabled()) << where << ", control " << c.id;
            s.dlg.showItem(c.id, false);
            EXPECT_FALSE(item->widget()->isVisible()) << where << ", control " << c.id;
            s.dlg.showItem(c.id, true);
        }
    }
}

TEST(TemplateControls, AHiddenControlStaysHiddenUntilTheProgramShowsIt) {
    Shown s(oneRow({C{.id = 1001, .kind = Ctl::Edit, .row = 0, .col = 0},
                    C{.id = 1002, .kind = Ctl::Edit, .style = ::res::cs::Hidden, .row = 0, .col = 1},
                    C{.id = 1003, .kind = Ctl::Static, .text = "Right", .style = ::res::cs::Hidden, .row = 1, .col = 1}}));
    ASSERT_TRUE(s.created);
    for (int id : {1002, 1003}) {
        EXPECT_FALSE(s.dlg.item(id)->widget()->isVisible()) << id;
        s.dlg.showItem(id, true);
        EXPECT_TRUE(s.dlg.item(id)->widget()->isVisible()) << id;
        EXPECT_TRUE(s.dlg.item(id)->style() & ws::Visible) << id;
        s.dlg.showItem(id, false);
        EXPECT_FALSE(s.dlg.item(id)->widget()->isVisible()) << id;
        EXPECT_FALSE(s.dlg.item(id)->style() & ws::Visible) << id;
    }
    EXPECT_TRUE(s.dlg.item(1001)->widget()->isVisible());
}

// Typed into the field of a drop-down combo, "1" stays "1": no entry of the
// list ("16") completes it.
TEST(TemplateControls, AnEditableComboKeepsWhatIsTyped) {
    Shown s(oneRow({C{.id = 1001, .kind = Ctl::ComboDropDown, .row = 0, .col = 0,
                      .items = {"2", "4", "8", "16", "32", "128"}}}));
    ASSERT_TRUE(s.created);
    auto* combo = qobject_cast<QComboBox*>(s.dlg.item(1001)->inner());
    ASSERT_NE(combo, nullptr);
    QLineEdit* field = combo->lineEdit();
    ASSERT_NE(field, nullptr);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, "1");
    EXPECT_EQ(field->text().toStdString(), "1");
    EXPECT_EQ(s.dlg.itemText(1001), "1");
    QTest::keyClicks(field, "2");
    EXPECT_EQ(s.dlg.itemText(1001), "12");
}

// Created with the height of its drop-down, a combo's window is the closed
// box; the list below it takes the rest of that height.
TEST(TemplateControls, AComboIsAsTallAsItsClosedBoxAndItsListTakesTheRest) {
    Window parent;
    ASSERT_TRUE(parent.create(nullptr, Rect(0, 0, 300, 300), ws::Visible));
    ComboBox combo;
    const Rect asked(37, 5, 37 + 69, 5 + 110);
    ASSERT_TRUE(combo.create(&parent, asked, ws::Child | ws::Visible, 77));
    for (int i = 0; i < 20; ++i) combo.addString(std::to_string(i));
    auto* box = qobject_cast<QComboBox*>(combo.inner());
    ASSERT_NE(box, nullptr);
    const int closed = box->sizeHint().height();
    EXPECT_LT(closed, 40);
    EXPECT_EQ(combo.windowRect(), Rect(37, 5, 37 + 69, 5 + closed));
    EXPECT_EQ(combo.widget()->geometry(), QRect(37, 5, 69, closed));
    box->showPopup();
    pumpEvents();
    const QWidget* list = box->view()->window();
    ASSERT_TRUE(list->isVisible());
    const int row = box->view()->sizeHintForRow(0);
    EXPECT_LE(list->height(), 110 - closed + 8);   // the list's frame
    EXPECT_GE(list->height(), 110 - closed - row);
    box->hidePopup();
    parent.destroy();
}

// A spin beside its edit is as tall as the edit, and a page taller than its
// rows keeps them at the top.
TEST(TemplateControls, ABuddySpinIsAsTallAsItsEditAndTheRowStaysAtTheTop) {
    const ::res::DialogDef def = oneRow({C{.kind = Ctl::Static, .text = "&Number", .row = 0, .col = 0},
                                       C{.id = 1187, .kind = Ctl::Edit, .row = 0, .col = 1, .width = 30},
                                       C{.id = 1048, .kind = Ctl::Spin, .style = ::res::cs::SetBuddyInt, .row = 0,
                                         .col = 2, .buddy = 1187}});
    Window parent;
    ASSERT_TRUE(parent.create(nullptr, Rect(0, 0, 400, 400), ws::Visible));
    Dialog natural(def), tall(def);
    ASSERT_TRUE(natural.createChild(&parent));
    ASSERT_TRUE(tall.createChild(&parent, Rect(0, 0, 380, 360)));
    pumpEvents();
    const QRect edit = tall.item(1187)->widget()->geometry();
    const QRect spin = tall.item(1048)->widget()->geometry();
    EXPECT_EQ(spin.height(), edit.height());
    EXPECT_EQ(spin.top(), edit.top());
    EXPECT_EQ(edit.top(), natural.item(1187)->widget()->geometry().top());
    EXPECT_LT(edit.bottom(), 360 / 4);
    parent.destroy();
}

// The lines of a no-selection list are shown, never selected: not by a
// click, a key or the program, and none is drawn highlighted.
TEST(TemplateControls, ANoSelectionListSelectsNoLine) {
    Shown s(oneRow({C{.id = 2020, .kind = Ctl::ListBox, .style = ::res::cs::NoSel, .row = 0, .col = 0, .width = 120,
                      .items = {"first", "second", "third"}},
                    C{.id = 1, .kind = Ctl::DefButton, .text = "OK", .row = 0, .col = 1}}));
    ASSERT_TRUE(s.created);
    auto* lb = s.dlg.itemAs<ListBox>(2020);
    auto* list = qobject_cast<QListWidget*>(lb->inner());
    ASSERT_NE(list, nullptr);
    int changes = 0;
    s.dlg.onSelChange(2020, [&] { ++changes; });
    list->setFocus();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_TRUE(list->selectedItems().isEmpty());
    EXPECT_EQ(lb->getCurSel(), -1);
    EXPECT_EQ(lb->setCurSel(1), -1);
    lb->chooseIndex(2);
    EXPECT_TRUE(list->selectedItems().isEmpty());
    EXPECT_EQ(changes, 0);
    // Nothing in the highlight colour.
    EXPECT_EQ(highlightedPixels(list), 0);
}
