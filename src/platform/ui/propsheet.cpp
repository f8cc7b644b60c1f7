#include "platform/ui/propsheet.h"

#include <QAbstractEventDispatcher>
#include <QHBoxLayout>
#include <QLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "platform/system/clock.h"
#include "platform/ui/guard.h"
#include "platform/ui/loop.h"
#include "platform/ui/modal.h"
#include "platform/ui/placement_p.h"
#include "platform/ui/window_p.h"

namespace plat {

void PropertyPage::setModified(bool modified) {
    modified_ = modified;
    if (sheet_) sheet_->updateApplyButton();
}

struct PropertySheet::SheetImpl {
    QTabBar* tabs = nullptr;
    QStackedWidget* stack = nullptr;
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    QPushButton* apply = nullptr;
    bool applyShown = true;
    bool switching = false;
};

PropertySheet::PropertySheet(std::string caption, Window* owner, int startPage, int scriptId)
    : s_(std::make_unique<SheetImpl>()), caption_(std::move(caption)), owner_(owner), start_(startPage),
      scriptId_(scriptId) {
    // Keys no page's field took (the focus on the tabs or the sheet itself).
    addHandler(msg::KeyDown, [this](WParam k, LParam) {
        if (k == key::Return) userPress(id::Ok);
        else if (k == key::Escape) userPress(id::Cancel);
        return LResult(0);
    });
}

PropertySheet::~PropertySheet() {
    if (deletedInLoop_) *deletedInLoop_ = true;
    if (isCreated()) destroy();
    for (PropertyPage* p : pages_)
        if (p->sheet_ == this) p->sheet_ = nullptr;
}

PropertyPage::~PropertyPage() {
    if (!sheet_) return;
    std::vector<PropertyPage*>& pages = sheet_->pages_;
    const auto it = std::find(pages.begin(), pages.end(), this);
    if (it == pages.end()) return;
    const int index = int(it - pages.begin());
    pages.erase(it);
    if (sheet_->active_ == index) sheet_->active_ = -1;
    else if (sheet_->active_ > index) --sheet_->active_;
}

PropertyPage* PropertySheet::page(int index) const {
    return index >= 0 && index < int(pages_.size()) ? pages_[std::size_t(index)] : nullptr;
}

int PropertySheet::pageIndex(const PropertyPage* p) const {
    const auto it = std::find(pages_.begin(), pages_.end(), p);
    return it == pages_.end() ? -1 : int(it - pages_.begin());
}

void PropertySheet::addPage(PropertyPage* p) {
    if (!p || pageIndex(p) >= 0) return;
    p->sheet_ = this;
    pages_.push_back(p);
    if (!isCreated()) return;
    {
        const bool old = s_->switching;
        s_->switching = true;
        s_->tabs->addTab(QString::fromStdString(p->caption()));
        s_->switching = old;
    }
    if (active_ < 0) setActivePage(0);
}

void PropertySheet::removePage(PropertyPage* p) { removePage(pageIndex(p)); }

void PropertySheet::removePage(int index) {
    PropertyPage* p = page(index);
    if (!p) return;
    if (isCreated() && index == active_) {
        // A neighbour takes over first, without asking the leaving page.
        const int next = index + 1 < pageCount() ? index + 1 : index - 1;
        active_ = -1;
        if (next >= 0 && ensurePage(next)) {
            pages_[std::size_t(next)]->onSetActive();
            s_->stack->setCurrentWidget(pages_[std::size_t(next)]->widget());
            active_ = next;
        }
    }
    if (isCreated()) {
        const bool old = s_->switching;
        s_->switching = true;
        s_->tabs->removeTab(index);
        s_->switching = old;
        if (p->isCreated()) {
            s_->stack->removeWidget(p->widget());
            p->destroy();
        }
    }
    pages_.erase(pages_.begin() + index);
    p->sheet_ = nullptr;
    if (active_ > index) --active_;
    if (!isCreated()) {
        if (start_ >= pageCount()) start_ = std::max(0, pageCount() - 1);
        return;
    }
    if (active_ >= 0) {
        const bool old = s_->switching;
        s_->switching = true;
        s_->tabs->setCurrentIndex(active_);
        s_->switching = old;
    }
    updateApplyButton();
}

bool PropertySheet::ensurePage(int index) {
    PropertyPage* p = page(index);
    if (!p) return false;
    if (p->isCreated()) return true;
    if (!p->createChild(this, Rect(), false)) return false;
    s_->stack->addWidget(p->widget());
    p->show();   // through the layer, so the page counts as shown and repaints
    fitToPages();
    return true;
}

void PropertySheet::fitToPages() {
    if (!isCreated() || !widget()->layout()) return;
    widget()->layout()->activate();
    const QSize hint = widget()->layout()->sizeHint();
    const Rect r = windowRect();
    if (hint.width() > r.width() || hint.height() > r.height())
        setWindowPos(Rect(r.left, r.top, r.left + std::max(hint.width(), r.width()),
                          r.top + std::max(hint.height(), r.height())));
    detail::layoutNow(*this);
}

bool PropertySheet::setActivePage(int index) {
    if (!page(index)) return false;
    if (!isCreated()) {
        start_ = index;
        return true;
    }
    if (index == active_) return true;
    // Leaving a page checks it at the user's wish: a wrong value is told again.
    Dialog::DeliberateCheck deliberate;
    if (PropertyPage* cur = activePage(); cur && !cur->onKillActive()) return false;
    if (!ensurePage(index)) return false;
    PropertyPage* next = pages_[std::size_t(index)];
    if (!next->onSetActive()) return false;
    s_->stack->setCurrentWidget(next->widget());
    active_ = index;
    const bool old = s_->switching;
    s_->switching = true;
    s_->tabs->setCurrentIndex(index);
    s_->switching = old;
    detail::layoutNow(*this);
    return true;
}

bool PropertySheet::onCreate() {
    setText(caption_);
    setBackground(sysColor(SysColor::BtnFace));
    QWidget* host = widget();
    auto* v = new QVBoxLayout(host);
    s_->tabs = new QTabBar(host);
    // A click on a tab takes the focus, as it does on the buttons: the field
    // left hears its kill-focus before the page changes.
    s_->tabs->setFocusPolicy(Qt::StrongFocus);
    s_->stack = new QStackedWidget(host);
    v->addWidget(s_->tabs);
    v->addWidget(s_->stack, 1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    s_->ok = new QPushButton("OK", host);
    s_->cancel = new QPushButton("Cancel", host);
    s_->apply = new QPushButton("&Apply", host);
    s_->ok->setDefault(true);
    for (QPushButton* b : {s_->ok, s_->cancel, s_->apply}) row->addWidget(b);
    v->addLayout(row);
    s_->apply->setVisible(s_->applyShown);
    QObject::connect(s_->ok, &QPushButton::clicked, host, [this] { userPress(id::Ok); });
    QObject::connect(s_->cancel, &QPushButton::clicked, host, [this] { userPress(id::Cancel); });
    QObject::connect(s_->apply, &QPushButton::clicked, host, [this] { userPress(kApplyNow); });
    QObject::connect(s_->tabs, &QTabBar::currentChanged, host, [this](int i) {
        if (s_->switching) return;
        runUserAction([this, i] {
            if (setActivePage(i)) return;
            s_->switching = true;
            s_->tabs->setCurrentIndex(active_);
            s_->switching = false;
        });
    });
    s_->switching = true;
    for (PropertyPage* p : pages_) s_->tabs->addTab(QString::fromStdString(p->caption()));
    s_->switching = false;
    active_ = -1;
    ended_ = false;
    const int first = std::clamp(start_, 0, std::max(0, pageCount() - 1));
    if (pageCount() > 0 && !setActivePage(first)) setActivePage(0);
    updateApplyButton();
    return true;
}

void PropertySheet::onSize(SizeType, int, int) { detail::layoutNow(*this); }

void PropertySheet::onClose() { onCancel(); }

void PropertySheet::reserveLargestPage() {
    // The pages not created yet are measured from their templates: a plain
    // dialog of the same template lays out the same controls, and goes at
    // once. Its hidden controls are shown for the measure, as a page may
    // show them when it starts or as its values change.
    QSize largest;
    for (PropertyPage* p : pages_) {
        if (p->isCreated()) {
            if (QLayout* l = p->widget()->layout()) largest = largest.expandedTo(l->sizeHint());
            continue;
        }
        Dialog probe(p->dialogTemplate());
        if (!probe.createChild(this, Rect(), false)) continue;
        for (Window* c : probe.children())
            if (c->widget()) c->widget()->setVisible(true);
        if (QLayout* l = probe.widget()->layout()) largest = largest.expandedTo(l->sizeHint());
        probe.destroy();
    }
    s_->stack->setMinimumSize(largest);
}

bool PropertySheet::createSheet(bool modal) {
    if (!create(owner_, Rect(0, 0, 1, 1), owner_ ? ws::Popup : 0)) return false;
    // A sheet has a caption (its title) and a frame, as a dialog.
    widget()->setWindowFlags(Qt::Dialog);
    // Sized for its largest page from the start: a sheet that grew as pages
    // are chosen would move its tabs under the pointer.
    reserveLargestPage();
    fitToPages();
    // A modal sheet, or one without owner, that did not place itself on its
    // creation opens centred over its owner.
    if (isCreated() && (modal || !owner_) && windowRect().topLeft() == Point{0, 0})
        move(detail::centredIn(detail::centringArea(owner_), windowRect().size()));
    return isCreated();
}

bool PropertySheet::createModeless(Window* owner, bool visible) {
    if (owner) owner_ = owner;
    if (!createSheet(false)) return false;
    if (visible) show(true);
    return true;
}

int PropertySheet::doModal() {
    result_ = id::Cancel;
    if (!createSheet(true)) return -1;
    const u64 owner = owner_ && owner_->isCreated() ? owner_->impl().handle : 0;
    inModalRun_ = true;
    // The loop delivers timers and messages: the owner may go meanwhile,
    // and this sheet with it (destroyed with the owner's windows, or deleted
    // with an owner that holds it). Either way it ends as cancelled.
    bool deleted = false;
    deletedInLoop_ = &deleted;
    if (auto scripted = detail::scriptedDialog(scriptId_, *this)) {
        if (!deleted && !ended_ && isCreated()) pressButton(*scripted);
        if (!deleted && !ended_) endSheet(id::Cancel);
    } else {
        widget()->setWindowModality(Qt::ApplicationModal);
        show(true);
        while (!deleted && !ended_ && isCreated() && !quitRequested()) {
            const bool busy = pumpEvents();
            if (deleted || ended_ || busy || !isCreated()) continue;
            if (Clock::isVirtual()) pumpFor(Clock::fromMs(1));
            else if (QAbstractEventDispatcher* disp = QAbstractEventDispatcher::instance())
                disp->processEvents(QEventLoop::WaitForMoreEvents);
        }
    }
    if (deleted) return id::Cancel;
    deletedInLoop_ = nullptr;
    if (owner && !detail::windowFromHandle(owner)) owner_ = nullptr;   // the owner went meanwhile
    inModalRun_ = false;
    if (!ended_) endSheet(id::Cancel);
    const int r = result_;
    if (isCreated()) destroy();
    if (std::exception_ptr failure = std::exchange(failure_, nullptr)) std::rethrow_exception(failure);
    return r;
}

void PropertySheet::runUserAction(const std::function<void()>& action) {
    try {
        action();
    } catch (...) {
        if (!inModalRun_) {
            showEscapedException();
            return;
        }
        failure_ = std::current_exception();
        endSheet(id::Cancel);
    }
}

void PropertySheet::endSheet(int result) {
    ended_ = true;
    result_ = result;
    lastPage_ = std::max(0, active_);
}

void PropertySheet::userPress(int id) {
    runUserAction([this, id] { pressButton(id); });
}

void PropertySheet::pressButton(int id) {
    if (!isButtonEnabled(id)) return;
    // OK and Apply Now check at the user's wish: a wrong value is told again.
    Dialog::DeliberateCheck deliberate;
    if (id == id::Ok) onOK();
    else if (id == id::Cancel) onCancel();
    else if (id == kApplyNow) onApplyNow();
}

bool PropertySheet::isButtonEnabled(int id) const {
    if (id == kApplyNow) return s_->applyShown && applyEnabled();
    return id == id::Ok || id == id::Cancel;
}

void PropertySheet::showApplyButton(bool show) {
    s_->applyShown = show;
    if (s_->apply) s_->apply->setVisible(show);
}

bool PropertySheet::applyEnabled() const {
    return std::any_of(pages_.begin(), pages_.end(), [](const PropertyPage* p) { return p->isModified(); });
}

void PropertySheet::updateApplyButton() {
    if (s_->apply) s_->apply->setEnabled(applyEnabled());
}

bool PropertySheet::applyAll() {
    if (PropertyPage* cur = activePage(); cur && !cur->onKillActive()) return false;
    for (int i = 0; i < pageCount(); ++i) {
        PropertyPage* p = pages_[std::size_t(i)];
        if (!p->isCreated()) continue;
        if (!p->onApply()) {
            setActivePage(i);
            return false;
        }
    }
    for (PropertyPage* p : pages_) p->modified_ = false;
    updateApplyButton();
    return true;
}

void PropertySheet::onOK() {
    if (applyAll()) endSheet(id::Ok);
}

void PropertySheet::onCancel() {
    for (PropertyPage* p : pages_)
        if (p->isCreated()) p->onReset();
    endSheet(id::Cancel);
}

bool PropertySheet::onApplyNow() {
    const bool ok = applyAll();
    // The active page goes on being edited.
    if (ok && activePage()) activePage()->onSetActive();
    return ok;
}

LResult PropertySheet::querySiblings(WParam w, LParam l) {
    for (PropertyPage* p : pages_)
        if (p->isCreated())
            if (const LResult r = p->onQuerySiblings(w, l)) return r;
    return 0;
}

} // namespace plat
