#pragma once
// Property sheets: a tabbed set of pages (child dialogs from templates) with
// OK, Cancel and Apply Now. The sheet takes the size of its largest page
// when it is created, so that it keeps its size as pages are chosen. Pages
// are created when they are first activated; the active page hears
// onSetActive when it becomes active and onKillActive (by default: read and
// validate its data) before another page or OK takes over, so a page whose
// data fail stays active. Apply Now is enabled while
// some page is modified (overridable: applyEnabled). Pages may be added and
// removed while the sheet is shown; removing the active page activates a
// neighbour first. A modal sheet is scriptable like a modal dialog. What
// escapes OK, Cancel, Apply Now or a page change ends a modal run and is
// thrown on by doModal, whether a script or the user pressed the button; a
// modeless sheet shows it.
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/dialog.h"

namespace plat {

class PropertySheet;

class PropertyPage : public Dialog {
public:
    explicit PropertyPage(int templateId) : Dialog(templateId) {}
    explicit PropertyPage(const res::DialogDef& def) : Dialog(def) {}
    // A page that is a member of its sheet goes before the sheet's base:
    // it leaves the sheet's list so the sheet never reaches it afterwards.
    ~PropertyPage() override;

    // The tab text: the template's caption unless one is set.
    std::string caption() const { return caption_.empty() ? dialogTemplate().caption : caption_; }
    void setCaption(const std::string& caption) { caption_ = caption; }

    // False refuses the activation.
    virtual bool onSetActive() { return true; }
    // False keeps the page active.
    virtual bool onKillActive() { return updateData(true); }
    // OK and Apply Now, for every page that was created; false keeps the
    // sheet open on this page. The default runs onOK.
    virtual bool onApply() {
        onOK();
        return true;
    }
    // Cancel, for every page that was created; the default runs onCancel.
    virtual void onReset() { onCancel(); }
    // The sheet asks its pages in turn (querySiblings) until one answers non-zero.
    virtual LResult onQuerySiblings(WParam w, LParam l) { return 0; }
    // Pages end nothing themselves: the sheet decides.
    void onOK() override {}
    void onCancel() override {}

    void setModified(bool modified = true);
    bool isModified() const { return modified_; }
    PropertySheet* sheet() const { return sheet_; }

private:
    friend class PropertySheet;
    std::string caption_;
    bool modified_ = false;
    PropertySheet* sheet_ = nullptr;
};

class PropertySheet : public Window {
public:
    // `scriptId` names the sheet to a ModalScript (answerDialog(scriptId, ...)).
    explicit PropertySheet(std::string caption, Window* owner = nullptr, int startPage = 0, int scriptId = 0);
    ~PropertySheet() override;

    static constexpr int kApplyNow = 0x3021;

    void addPage(PropertyPage* page);
    void removePage(int index);
    void removePage(PropertyPage* page);
    int pageCount() const { return int(pages_.size()); }
    PropertyPage* page(int index) const;
    int pageIndex(const PropertyPage* page) const;
    PropertyPage* activePage() const { return page(active_); }
    int activeIndex() const { return active_; }
    // Before creation: the page the sheet opens on.
    bool setActivePage(int index);
    bool setActivePage(PropertyPage* page) { return setActivePage(pageIndex(page)); }
    // The page that was active when the sheet ended.
    int lastActivePage() const { return lastPage_; }

    int doModal();
    bool createModeless(Window* owner = nullptr, bool visible = true);
    void endSheet(int result);
    bool ended() const { return ended_; }
    int result() const { return result_; }

    // As the user presses OK, Cancel or Apply Now.
    void pressButton(int id);
    // The same from a key or a click: what escapes it ends a modal run and
    // reaches doModal's caller, and is shown on a modeless sheet.
    void userPress(int id);
    bool isButtonEnabled(int id) const;
    void showApplyButton(bool show);
    // Re-evaluates Apply Now (pages call it through setModified).
    void updateApplyButton();
    virtual bool applyEnabled() const;

    LResult querySiblings(WParam w, LParam l);

protected:
    // OK: the active page must let go, then every created page applies.
    virtual void onOK();
    virtual void onCancel();
    virtual bool onApplyNow();
    // Kill-active of the active page, then onApply of every created page.
    bool applyAll();
    bool onCreate() override;
    void onClose() override;
    void onSize(SizeType type, int cx, int cy) override;

private:
    bool createSheet(bool modal);
    bool ensurePage(int index);
    void fitToPages();
    // The page area takes the size of the largest page, created or not.
    void reserveLargestPage();
    // Runs what a button, a key or the tabs asked for (see userPress).
    void runUserAction(const std::function<void()>& action);

    struct SheetImpl;
    std::unique_ptr<SheetImpl> s_;
    std::string caption_;
    Window* owner_ = nullptr;
    friend class PropertyPage;
    std::vector<PropertyPage*> pages_;
    int active_ = -1;
    int start_ = 0;
    int lastPage_ = 0;
    int scriptId_ = 0;
    bool ended_ = false;
    int result_ = 0;
    bool inModalRun_ = false;
    // Set when the sheet is deleted inside its own modal loop (held by an
    // owner that went meanwhile): doModal touches it no more.
    bool* deletedInLoop_ = nullptr;
    std::exception_ptr failure_;   // what ended the modal loop, for doModal's caller
};

} // namespace plat
