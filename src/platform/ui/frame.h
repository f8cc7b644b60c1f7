#pragma once
// Frames: a top-level frame with a menu bar, accelerators and a client area
// its view fills; the MDI main frame with its child frames (activation,
// maximise and restore, placement); the route of commands from the active
// view through its document and frame to the main frame and the application.
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/help.h"
#include "platform/ui/menu.h"
#include "platform/ui/window.h"

namespace plat {

class Document;
class DocTemplate;
class View;
class MdiChild;

struct Accelerator {
    u32 key;       // key:: code or upper-case letter / digit
    u32 mods;      // mod:: flags
    u32 command;
};

// The id of a frame's first pane (its view).
constexpr int kFirstPaneId = 0xE900;

class FrameWindow : public Window {
public:
    FrameWindow();
    ~FrameWindow() override;

    // A top-level frame (screen coordinates).
    bool createFrame(const std::string& title, const Rect& rect, u32 style = ws::Visible);
    // Shows a top-level frame maximised as the desktop means it: the window
    // manager fits the whole frame, caption and borders included, into the
    // screen's work area, and the client area follows.
    void showMaximized();

    void setMenu(std::unique_ptr<Menu> menu);
    Menu* menu() const;
    // Rebuilds the menu bar after the menu changed.
    void drawMenuBar();
    void setAccelerators(std::vector<Accelerator> table);
    const std::vector<Accelerator>& accelerators() const;
    // Posts the command of a matching accelerator to this frame, which runs
    // it from the loop (true when one matched).
    bool translateAccelerator(u32 key, u32 mods);

    // The view commands go to first; an MDI frame answers its active
    // child's.
    virtual View* activeView() const;
    void setActiveView(View* view);
    Document* activeDocument() const;
    // The frame whose view is current: itself, or the active MDI child.
    virtual FrameWindow* activeFrame() { return this; }

    // The client area less the menu bar and the bars placed on the frame.
    Rect freeClientRect() const;
    // Reserves pixels at the top (tool bars) and bottom (status bar); the
    // room reserved at the left and right stays as it is.
    void setBarSpace(int top, int bottom);
    // Reserves pixels at all four edges (bars docked left and right too); the
    // view pane, or an MDI frame's client area, gets the rest.
    void setBarSpace(int left, int top, int right, int bottom);
    virtual void recalcLayout();

    // The smallest size the user can drag the frame to, decorations
    // included (an MDI child's caption and border); an empty size leaves it
    // to the toolkit. Asked again after every layout change and view
    // activation, so it may depend on the bars shown and the active view.
    virtual Size minTrackSize() const { return {}; }
    // Size of what the layer draws around the frame's client area (an MDI
    // child's caption and border; nothing for a top-level frame, whose
    // border belongs to the desktop).
    Size nonClientSize() const;

    // One update pass over the menu bar's items.
    void updateCommandUi();

    bool routeCommand(u32 id, CmdUI* ui) override;

    // Creates the frame's view for `doc` (from the template's view factory).
    virtual bool onCreateClient(DocTemplate& docTemplate, Document* doc);

    // A help request (see help.h); the frames' help commands send theirs to
    // the main window's. The default opens the guide at the section of
    // `data` (at its start for HelpCommand::Finder or a context without one).
    virtual void winHelp(u32 data, HelpCommand command);

protected:
    void onSize(SizeType type, int cx, int cy) override;
    void onDestroy() override;
    bool onCommandMessage(u32 id) override;
    // Hands minTrackSize() to the toolkit.
    void applyMinTrackSize();

    struct FrameImpl;
    std::unique_ptr<FrameImpl> f_;
};

class MdiFrame : public FrameWindow {
public:
    MdiFrame();
    ~MdiFrame() override;

    std::vector<MdiChild*> mdiChildren() const;
    MdiChild* activeChild() const;
    void mdiActivate(MdiChild* child);
    void mdiMaximize(MdiChild* child);
    void mdiRestore(MdiChild* child);
    void mdiCascade();
    void mdiTile(bool horizontal = true);
    // Window > New Window: another frame of the active child's template on
    // its document.
    void mdiNewWindow();
    // Activates the child after the active one in the order they were made
    // (Ctrl+F6), or the one before it (Ctrl+Shift+F6); a maximised child
    // hands its state on.
    void mdiNext(bool previous = false);
    // Opens the active child's system menu (Alt+minus): below its icon on
    // the menu bar while it is maximised, else at its caption's icon.
    void showChildSystemMenu();
    // The window keys of the children (Ctrl+F6, Ctrl+Shift+F6, Ctrl+F4,
    // Alt+minus), asked after the frames' accelerator tables; true when
    // `key` is one of them and a child is there to take it.
    bool translateMdiKey(u32 key, u32 mods);
    // Writes the title again: the title the frame was given, then " - " and
    // the active child's document, or " - [caption]" of a maximised child.
    void updateFrameTitle();
    // The area the children live in (the free client area).
    Rect mdiClientRect() const;

    FrameWindow* activeFrame() override;
    // The active child's active view (its own, while no child is active).
    View* activeView() const override;
    bool routeCommand(u32 id, CmdUI* ui) override;
    void recalcLayout() override;

    QWidget* childContainer() override;

    struct MdiImpl;

    // The open children as the Window menu's last entries.
    void updateWindowList(Menu& bar);

    // The keyboard focus to the active child's view, unless it is there
    // already (a child activated, its view made the active one).
    void giveKeysToActiveView(MdiChild* child);

protected:
    // Keeps what the frame is given as its own title; shows it with the
    // active child's part (updateFrameTitle).
    std::string composeText(const std::string& requested) override;

private:
    std::string frameTitle() const;
    // A maximised active child's icon and buttons on the menu bar.
    void updateMaximizedControls();
    // The Window menu's entry `id` chosen: its child becomes the active one.
    void activateListedChild(u32 id);
    // Window > Cascade.
    void cascadeChildren();

    std::unique_ptr<MdiImpl> m_;
    friend class MdiChild;
};

class MdiChild : public FrameWindow {
public:
    MdiChild();
    ~MdiChild() override;

    // An empty rect lets the frame place the child (cascading). A child
    // made hidden shows once show() is called (a template shows its
    // frames after the document opened) and only then becomes active.
    bool createChild(MdiFrame* frame, const std::string& title, const Rect& rect = Rect(), bool visible = true);
    MdiFrame* mdiFrame() const;
    void activate();
    void maximize();
    void restore();
    bool isMaximized() const;
    // Among the windows of its document: 0 while it is the only one, else
    // 1, 2, .. in the order they were made.
    int windowNumber() const { return windowNumber_; }
    // Its document's title, with ":n" when the document has more windows
    // ("plate.arz:2"); what a caption names the document by.
    std::string documentTitle() const;

    bool routeCommand(u32 id, CmdUI* ui) override;

protected:
    // Called when the child becomes (or stops being) the active one.
    virtual void onMdiActivate(bool active) {}
    void onDestroy() override;

private:
    // Into and out of the maximised state, whoever asked for it (the
    // program, the caption's buttons, the system menu, an activation).
    void enterMaximized();
    void leaveMaximized();
    void followToolkitState();
    void setUpSystemMenu();
    MdiFrame* frame_ = nullptr;
    bool maximized_ = false;
    bool following_ = false;
    int windowNumber_ = 0;
    Rect normalPlacement_;   // windowRect() before maximising
    friend class MdiFrame;
    friend class Document;
};

} // namespace plat
