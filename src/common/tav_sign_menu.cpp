/*
 * Wraps framework menus and update-UI objects so that the signal selection can drive them through
 * its own interfaces. The views forward calls to objects they do not own. The installed callback
 * asks for the current bar each time, and popups are then reached from the bar's view through
 * GetSubMenu.
 */
#include "common/tav_sign_menu.h"

#include "platform/ui/command.h"
#include "platform/ui/menu.h"

int CFrameworkSignalMenu::GetItemCount() const { return m_pMenu->itemCount(); }

u32 CFrameworkSignalMenu::GetItemId(int position) const { return m_pMenu->itemId(position); }

CSignalMenu* CFrameworkSignalMenu::GetSubMenu(int position) {
    plat::Menu* sub = m_pMenu->subMenu(position);
    if (!sub) return nullptr;
    // Keyed by popup pointer, so a second request returns the same view; the caller borrows it
    // until RemoveAll or the end of this view.
    auto& view = m_subViews[sub];
    if (!view) view = std::make_unique<CFrameworkSignalMenu>(sub);
    return view.get();
}

void CFrameworkSignalMenu::RemoveAll() {
    m_subViews.clear();
    m_pMenu->removeAll();
}

void CFrameworkSignalMenu::AppendString(u32 commandId, const std::string& text) {
    m_pMenu->appendItem(text, commandId);
}

void CFrameworkSignalMenu::AppendSeparator() { m_pMenu->appendSeparator(); }

void CFrameworkSignalCmdUI::Enable(bool enable) { m_ui.enable(enable); }

void CFrameworkSignalCmdUI::SetCheck(bool check) { m_ui.setCheck(check ? 1 : 0); }

u32 HandleSignalCommand(CSignalSelection& selection, u32 id, int code, plat::CmdUI* ui) {
    if (!ui) return selection.HandleCommand(id, code, nullptr);
    CFrameworkSignalCmdUI view(*ui);
    return selection.HandleCommand(id, code, &view);
}

void InstallSignalMenuBar(std::function<plat::Menu*()> menuBar) {
    // One view per menu bar; a new bar (another frame's menu) gets a new view.
    auto view = std::make_shared<std::unique_ptr<CFrameworkSignalMenu>>();
    SignalSelectionServices services;
    // The view sits behind a shared_ptr because std::function needs a copyable callable, which a
    // captured unique_ptr would prevent.
    services.mainMenu = [menuBar = std::move(menuBar), view]() -> CSignalMenu* {
        plat::Menu* bar = menuBar ? menuBar() : nullptr;
        if (!bar) return nullptr;
        if (!*view || (*view)->GetMenu() != bar) *view = std::make_unique<CFrameworkSignalMenu>(bar);
        return view->get();
    };
    SetSignalSelectionServices(std::move(services));
}
