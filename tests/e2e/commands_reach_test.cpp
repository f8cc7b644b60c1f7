// Nothing out of reach: every command some part of the program handles can be
// chosen from a menu, pressed on a tool bar or given by a key, in the window
// where it applies, and says what it does in the status bar. The program is
// walked as a person meets it: presentation with a measured file, its
// spectrum and band windows, then acquisition and lock-in acquisition.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/beamctrl.h"
#include "e2e/support/exports.h"
#include "e2e/support/view_probe.h"
#include "platform/base/text.h"
#include "platform/ui/bar.h"
#include "platform/ui/command_ids.h"
#include "platform/ui/control.h"
#include "platform/ui/document.h"
#include "platform/ui/prompt.h"

namespace {

// Handled on purpose without a menu item, button or key, and why.
const std::map<u32, const char*>& DeliberatelyUnreachable() {
    static const std::map<u32, const char*> m = {
        {0x8000, "the Escape key of in-place editing, which this program never offers: does nothing"},
        {0xE200, "New Object of in-place editing: does nothing"},
        {plat::cmd::FileNew, "documents are made by measuring, not empty; the layer's default stays unused"},
        {plat::cmd::FileSave, "scan data are written while measuring: Save does nothing"},
        {plat::cmd::FileSaveAs, "scan data are written while measuring: Save As does nothing"},
        {plat::cmd::DefaultHelp, "sent by the layer for a help request without a context of its own (Help Topics does the same)"},
    };
    return m;
}

// Ids a person can give: the items of the menus, the buttons of the bars,
// the accelerators; and the ids some target has a handler for.
struct Surface {
    std::map<u32, std::string> reachable;   // id -> where
    std::map<u32, std::string> handled;     // first id of a handler range -> where
    std::set<u32> shown;                    // ids on a menu item or a button

    void addMenu(const plat::Menu& menu, const std::string& where) {
        for (int i = 0; i < menu.itemCount(); ++i) {
            if (plat::Menu* sub = menu.subMenu(i)) {
                addMenu(*sub, where);
            } else if (const u32 id = menu.itemId(i)) {
                reachable.emplace(id, where + " menu");
                shown.insert(id);
            }
        }
    }
    void addFrame(plat::FrameWindow& frame, const std::string& where) {
        if (const plat::Menu* m = frame.menu()) addMenu(*m, where);
        for (const plat::Accelerator& a : frame.accelerators()) reachable.emplace(a.command, where + " keys");
        for (plat::ControlBar* bar : plat::barsOf(frame)) addBar(*bar, where);
        addTargets(frame, where + " frame");
        if (plat::View* view = frame.activeView()) {
            addTargets(*view, where + " view");
            if (plat::Document* doc = view->document()) addTargets(*doc, where + " document");
        }
    }
    void addBar(plat::ControlBar& bar, const std::string& where) {
        if (auto* tools = dynamic_cast<plat::ToolBar*>(&bar)) {
            for (int i = 0; i < tools->buttonCount(); ++i) addButton(tools->commandOf(i), where + " tool bar");
        } else if (dynamic_cast<CBeamCtrlBar*>(&bar)) {
            for (u32 id : CBeamCtrlBar::kItemIds) addButton(id, where + " beam control");
        } else if (dynamic_cast<plat::DialogBar*>(&bar)) {
            // A button of a dialog bar gives its id as a command.
            for (plat::Window* w : bar.barWindow().children())
                if (dynamic_cast<plat::Button*>(w) && w->id() > 0) reachable.emplace(u32(w->id()), where + " dialog bar");
        }
        addTargets(bar.barWindow(), where + " bar");
    }
    void addButton(u32 id, const std::string& where) {
        if (id == 0) return;
        reachable.emplace(id, where);
        shown.insert(id);
    }
    void addTargets(plat::CommandTarget& target, const std::string& where) {
        for (const auto& [first, last] : target.commandRanges()) handled.emplace(first, where);
    }
    void addMainFrame(plat::MdiFrame& main, plat::CommandTarget& app, const std::string& mode) {
        addFrame(main, mode + " main");
        addTargets(app, "application");
        for (plat::MdiChild* child : main.mdiChildren()) addFrame(*child, mode + " " + child->text());
    }
};

class CommandsInReach : public ScannedFileTest {
protected:
    // The main frame and every open window as they are now.
    void Walk(const std::string& mode) {
        plat::pumpEvents();
        app->updateCommandUi();
        surface.addMainFrame(*app->m_pMainFrame, *app, mode);
    }
    Surface surface;
};

TEST_F(CommandsInReach, EveryHandledCommandHasAMenuItemButtonOrKeyAndEveryOneShownHasItsPrompt) {
    // Presentation: the measured file, the spectrum of a point, the band window.
    Walk("presentation");
    Click(*area, e2e::GridPoint(*area, 1, 1));
    plat::pumpEvents();
    Command(ID_AREA_DISPLAY_SPECTRUM);
    ASSERT_NE(doc->m_pSpectrumFrame, nullptr);
    Walk("presentation");
    Command(ID_FREQUENCY_BANDS);
    ASSERT_NE(doc->m_pBandFrame, nullptr);
    Walk("presentation");
    Command(ID_FREQUENCY_BANDS);   // closes it again: no band changed, nothing to ask
    ASSERT_EQ(doc->m_pBandFrame, nullptr);

    // Acquisition: the live picture and the analyzer; then lock-in.
    {
        plat::ModalScript script;
        script.answerMessage(plat::id::Yes, IDS_LEAVE_PRESENTATION);
        Command(ID_VIEW_ACQUISITION);
        ASSERT_TRUE(app->m_bAcquisitionMode);
    }
    Walk("acquisition");
    {
        plat::ModalScript script;
        script.answerMessage(plat::id::Yes, IDS_LEAVE_ACQUISITION);
        Command(ID_VIEW_LOCKIN_ACQUISITION);
        ASSERT_TRUE(app->m_bLockInMode);
    }
    Walk("lock-in");

    std::ostringstream unreachable;
    for (const auto& [id, where] : surface.handled) {
        if (surface.reachable.count(id) || DeliberatelyUnreachable().count(id)) continue;
        unreachable << std::hex << " 0x" << id << " (" << where << ")";
    }
    EXPECT_TRUE(unreachable.str().empty()) << "handled, but no menu item, button or key:" << unreachable.str();

    // The deliberate exceptions stay true: each is still handled somewhere.
    for (const auto& [id, why] : DeliberatelyUnreachable())
        EXPECT_TRUE(surface.handled.count(id)) << std::hex << "0x" << id << " is no longer handled: " << why;

    std::ostringstream silent;
    for (u32 id : surface.shown)
        if (plat::commandPrompt(id).empty()) silent << std::hex << " 0x" << id << " (" << surface.reachable[id] << ")";
    for (const auto& [id, where] : surface.handled)
        if (!DeliberatelyUnreachable().count(id) && plat::commandPrompt(id).empty())
            silent << std::hex << " 0x" << id << " (" << where << ")";
    EXPECT_TRUE(silent.str().empty()) << "no prompt:" << silent.str();
}

// Each menu item whose text the program's documentation quotes: the popup
// it sits in (its title) and its text, mnemonic and key included.
struct QuotedItem {
    u32 id;
    const char* popup;
    const char* text;
};

const std::vector<QuotedItem>& QuotedMenuTexts() {
    static const std::vector<QuotedItem> items = {
        {0xE101, "&File", "&Open...\tCtrl+O"},
        {0x8005, "&File", "&Info...\tCtrl+I"},
        {0x8118, "&File", "Export &Universal File..."},
        {0x8119, "&File", "&Export ASCII..."},
        {0x8012, "&File", "Save &Graphics...\tCtrl+S"},
        {0x8013, "&File", "Save Ani&mation..."},
        {0xE107, "&File", "&Print...\tCtrl+P"},
        {0xE109, "&File", "Print Pre&view"},
        {0xE122, "&Edit", "&Copy\tCtrl+C"},
        {0x8007, "&Edit", "Pr&operties...\tAlt+Enter"},
        {0x80FA, "&Edit", "&Delete\tDel"},
        {0x80FC, "&Edit", "D&elete All"},
        {0x80DF, "&View", "&New Analyzer\tCtrl+N"},
        {0x80FB, "&View", "L&ock-in Status"},
        {0x80FF, "&View", "&Grid && Status"},
        {0x812C, "A&cquisition", "&Generator On\tF6"},
        {0x808B, "&Setup", "&Frequency Bands"},
        {0x8143, "&Setup", "&Preferences..."},
        {0x8109, "&Gemora", "&Calibrate System..."},
        {0x810B, "&Gemora", "C&alibrate Camera..."},
        {0x810A, "&Gemora", "&Geometry Data"},
        {0x810C, "&Gemora", "&Image Data"},
        {0x80F4, "&Area", "&Smooth"},
        {0x80F3, "&Area", "I&nterpolate Data"},
        {0x8084, "&Area", "&Filter Data"},
        {0x811A, "&Area", "In&validate Selected Point\tCtrl+Space"},
        {0x80B4, "&Area", "&Gauge"},
        {0x805E, "&Analyzer", "&Position"},
        {0x80E2, "&Analyzer", "Peak &Hold"},
        {0x80F2, "&Analyzer", "Select Ba&nds"},
        {0x813F, "&Analyzer", "&Frequency Band Editor"},
    };
    return items;
}

// Every item of the menus met so far: command id -> "popup | text", one
// entry for each place the command is found.
struct MenuTexts {
    std::map<u32, std::set<std::string>> found;

    void add(const plat::Menu& menu, const std::string& popup) {
        for (int i = 0; i < menu.itemCount(); ++i) {
            if (plat::Menu* sub = menu.subMenu(i)) {
                // Items of nested popups (the signal menus) are named by their top popup.
                add(*sub, popup.empty() ? menu.item(i).text : popup);
            } else if (const u32 id = menu.itemId(i)) {
                found[id].insert(popup + " | " + menu.item(i).text);
            }
        }
    }
    void addWindows(plat::MdiFrame& main) {
        if (const plat::Menu* m = main.menu()) add(*m, "");
        for (plat::MdiChild* child : main.mdiChildren())
            if (const plat::Menu* m = child->menu()) add(*m, "");
    }
};

class MenuTextsTest : public ScannedFileTest {};

TEST_F(MenuTextsTest, EveryQuotedMenuTextStandsInItsPopup) {
    MenuTexts menus;
    menus.addWindows(*app->m_pMainFrame);
    Click(*area, e2e::GridPoint(*area, 1, 1));
    plat::pumpEvents();
    Command(ID_AREA_DISPLAY_SPECTRUM);
    Command(ID_FREQUENCY_BANDS);
    ASSERT_NE(doc->m_pBandFrame, nullptr);
    menus.addWindows(*app->m_pMainFrame);

    for (const QuotedItem& q : QuotedMenuTexts()) {
        const std::string want = std::string(q.popup) + " | " + q.text;
        const auto it = menus.found.find(q.id);
        ASSERT_NE(it, menus.found.end()) << std::hex << "0x" << q.id << " is in no menu; wanted " << want;
        std::string seen;
        for (const std::string& s : it->second) seen += " [" + s + "]";
        EXPECT_TRUE(it->second.count(want)) << std::hex << "0x" << q.id << ": wanted [" << want << "], found" << seen;
    }
    // The band command belongs to Setup alone.
    EXPECT_EQ(menus.found[0x808B].size(), 1u);
}

} // namespace
