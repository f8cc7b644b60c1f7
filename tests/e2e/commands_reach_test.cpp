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

} // namespace
