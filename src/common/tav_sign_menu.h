#pragma once
// Connects the signal selection's dynamic menus to the window framework's
// menus: the main frame calls InstallSignalMenuBar with a way to reach its
// current menu bar, and the selection then fills the real popups.
#include <functional>
#include <map>
#include <memory>

#include "common/tav_sign.h"

namespace plat {
class CmdUI;
class Menu;
} // namespace plat

// A CSignalMenu view of one framework menu. Views of its popups are made on
// demand and live as long as this view.
class CFrameworkSignalMenu : public CSignalMenu {
public:
    explicit CFrameworkSignalMenu(plat::Menu* menu) : m_pMenu(menu) {}

    int GetItemCount() const override;
    u32 GetItemId(int position) const override;
    CSignalMenu* GetSubMenu(int position) override;
    void RemoveAll() override;
    void AppendString(u32 commandId, const std::string& text) override;
    void AppendSeparator() override;

    plat::Menu* GetMenu() const { return m_pMenu; }

private:
    plat::Menu* m_pMenu;
    std::map<plat::Menu*, std::unique_ptr<CFrameworkSignalMenu>> m_subViews;
};

// A CSignalCmdUI view of the framework's update-UI object, so that an update
// handler hands its object straight to the selection.
class CFrameworkSignalCmdUI : public CSignalCmdUI {
public:
    explicit CFrameworkSignalCmdUI(plat::CmdUI& ui) : m_ui(ui) {}
    void Enable(bool enable) override;
    void SetCheck(bool check) override;

private:
    plat::CmdUI& m_ui;
};

// The selection's HandleCommand with the framework's update-UI object (null
// when the command is executed rather than updated).
u32 HandleSignalCommand(CSignalSelection& selection, u32 id, int code, plat::CmdUI* ui);

// Installs the framework's menu bar (reached through `menuBar`, which may
// return nullptr while no frame exists) as the selection's main menu. The
// stop message keeps going to the layer's message box.
void InstallSignalMenuBar(std::function<plat::Menu*()> menuBar);
