/*
 * Builds a dialog from a template of controls, runs it as a modal loop, a modeless window or a
 * child page, and moves values between its controls and the program's variables. Creation fills
 * the grid; initAndLayout() then sizes it, loads the data through onInitDialog() and picks the
 * first focus. Notifications enter by windowProc() and go to a registered handler or to onOK() and
 * onCancel(). OK runs updateData(true), where a rejected field throws Failure, keeps the dialog
 * open and is remembered in failed_. That record and the deliberate-check globals decide whether a
 * message is shown again and where the focus stays.
 */
#include "platform/ui/dialog.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

#include "platform/base/text.h"
#include "platform/system/clock.h"
#include "platform/ui/help.h"
#include "platform/ui/loop.h"
#include "platform/ui/modal.h"
#include "platform/ui/placement_p.h"
#include "platform/ui/progress.h"
#include "platform/ui/propsheet.h"
#include "platform/ui/window_p.h"

namespace plat {

namespace {

// An id without a template still gives a working dialog: no controls, but the id is kept.
res::DialogDef emptyDef(int id) {
    res::DialogDef d;
    d.id = id;
    return d;
}

// The surface of a dialog or a sheet, which a click may focus: no control.
bool isSurface(const Window* w) { return dynamic_cast<const Dialog*>(w) || dynamic_cast<const PropertySheet*>(w); }

// Compares pointers without dereferencing w, so it can also test a control that may have been
// destroyed. The root itself does not count.
bool isDescendantOf(const Window& root, const Window* w) {
    for (const Window* c : root.children())
        if (c == w || isDescendantOf(*c, w)) return true;
    return false;
}

std::unique_ptr<Control> makeDefault(res::Ctl kind) {
    using K = res::Ctl;
    switch (kind) {
    case K::Static:
    case K::Picture: return std::make_unique<Static>();
    case K::Button: return std::make_unique<Button>(Button::Kind::Push);
    case K::DefButton: return std::make_unique<Button>(Button::Kind::DefPush);
    case K::CheckBox: return std::make_unique<Button>(Button::Kind::Check);
    case K::Radio: return std::make_unique<Button>(Button::Kind::Radio);
    case K::GroupBox: return std::make_unique<Button>(Button::Kind::GroupBox);
    case K::Edit: return std::make_unique<Edit>();
    case K::Spin: return std::make_unique<SpinButton>();
    case K::ComboList: return std::make_unique<ComboBox>(ComboBox::Kind::DropDownList);
    case K::ComboDropDown: return std::make_unique<ComboBox>(ComboBox::Kind::DropDown);
    case K::ListBox: return std::make_unique<ListBox>();
    case K::Slider: return std::make_unique<Slider>();
    case K::Progress: return std::make_unique<ProgressCtrl>();
    case K::Custom: return std::make_unique<CustomControl>();
    }
    return std::make_unique<Static>();
}

// Creates `c` for `def` inside `dlg` and gives it the template's text and items.
bool createFor(Dialog& dlg, Control& c, const res::ControlDef& def, const ControlFont& font) {
    // Style, font and combo kind go in before create(), so that they are there when the control's
    // window is built. The kind is set again because a bound object may have been constructed with
    // another one than the template asks for.
    c.setControlStyle(def.style);
    c.setFont(font);
    if (auto* cb = dynamic_cast<ComboBox*>(&c))
        cb->setKind(def.kind == res::Ctl::ComboDropDown ? ComboBox::Kind::DropDown : ComboBox::Kind::DropDownList);
    u32 st = ws::Child;
    if (!(def.style & res::cs::Hidden)) st |= ws::Visible;
    if (def.style & res::cs::Disabled) st |= ws::Disabled;
    if (!c.create(&dlg, Rect(0, 0, 1, 1), st, def.id)) return false;
    // For a picture the bitmap id is used and any text in the definition is ignored.
    if (def.kind == res::Ctl::Picture) {
        if (auto* s = dynamic_cast<Static*>(&c)) s->setBitmap(def.bitmap);
    } else if (!def.text.empty()) {
        c.setWindowText(def.text);
    }
    if (auto* cb = dynamic_cast<ComboBox*>(&c))
        for (const std::string& it : def.items) cb->addString(it);
    if (auto* lb = dynamic_cast<ListBox*>(&c))
        for (const std::string& it : def.items) lb->addString(it);
    return true;
}

// The deliberate checks under way, and whether one of them told its message.
int gDeliberateChecks = 0;
bool gDeliberateTold = false;

} // namespace

Dialog::DeliberateCheck::DeliberateCheck() {
    // Checks nest, for instance pressButton() around onOK(). Only the outermost one clears the
    // flag, so all the checks of one user action share a single message.
    if (gDeliberateChecks++ == 0) gDeliberateTold = false;
}

Dialog::DeliberateCheck::~DeliberateCheck() { --gDeliberateChecks; }

Dialog::Dialog(int templateId, Window* owner) : owner_(owner) {
    // The template is copied, so the dialog works on its own definition from here on.
    const res::DialogDef* d = res::findDialog(templateId);
    hasTemplate_ = d != nullptr;
    def_ = d ? *d : emptyDef(templateId);
}

Dialog::Dialog(const res::DialogDef& def, Window* owner) : def_(def), owner_(owner) {}

Dialog::~Dialog() {
    // Tells a doModal() still on the stack that its object is gone, so that it returns without
    // touching members.
    if (deletedInLoop_) *deletedInLoop_ = true;
    // Bound controls may outlive the window; the owned ones go with it.
    if (isCreated()) destroy();
}

// ---------------------------------------------------------------- creation

bool Dialog::onCreate() {
    setBackground(sysColor(SysColor::BtnFace));
    if (def_.id > 0) setHelpContext(*this, hid::Resource + u32(def_.id));
    // A font already created is kept. Otherwise the template's point size is used, or 8 points
    // when it gives none.
    if (!font_.isCreated()) {
        LogFont lf;
        lf.height = -detail::pointsToPixels(def_.fontPoints > 0 ? def_.fontPoints : 8);
        lf.weight = 400;
        // Cut one short of the field, to leave room for the terminating zero.
        const std::string face = def_.fontFace.substr(0, sizeof(lf.faceName) - 1);
        std::copy(face.begin(), face.end(), lf.faceName);
        font_.createIndirect(lf);
    }
    if (!def_.caption.empty()) setText(def_.caption);
    buildControls();
    return true;
}

Control* Dialog::makeControl(const res::ControlDef& def) {
    // An object bound to the id is used in place of a default control and stays the program's;
    // only defaults go into owned_. Id -1 is not looked up as a bound control.
    if (auto it = bound_.find(def.id); it != bound_.end() && def.id != -1) return it->second;
    owned_.push_back(makeDefault(def.kind));
    return owned_.back().get();
}

void Dialog::buildControls() {
    QWidget* host = widget();
    const Size base = dialogBaseUnits();
    auto* grid = new QGridLayout(host);
    // Margins are 7 dialog units, a unit being a quarter of the base width across and an eighth of
    // the base height down. With a base of 6 x 13 that makes 10 and 11 pixels.
    grid->setContentsMargins(base.cx * 7 / 4, base.cy * 7 / 8, base.cx * 7 / 4, base.cy * 7 / 8);
    grid->setHorizontalSpacing(base.cx);
    grid->setVerticalSpacing(base.cy / 2);
    // Grids by group id, 0 being the dialog's own. nextRow holds, for each group, the row below
    // the lowest one used so far.
    std::map<int, QGridLayout*> layouts{{0, grid}};
    std::map<int, int> nextRow;
    for (const res::ControlDef& def : def_.controls) {
        Control* c = makeControl(def);
        if (!createFor(*this, *c, def, font_)) continue;
        // The box's grid is registered as the box is met, so it must come before its members in
        // the template: a member listed earlier finds no grid and lands in the dialog's.
        if (def.kind == res::Ctl::GroupBox && c->inner()) {
            auto* g = new QGridLayout(c->inner());
            g->setHorizontalSpacing(base.cx);
            g->setVerticalSpacing(base.cy / 2);
            layouts[def.id] = g;
        }
        if (def.kind == res::Ctl::DefButton) defaultButton_ = def.id;
        QGridLayout* l = layouts.count(def.group) ? layouts[def.group] : grid;
        // A negative row means the next free one. After a control at row 2 spanning 3 rows, the
        // next such control of the group goes to row 5.
        const int row = def.row >= 0 ? def.row : nextRow[def.group];
        nextRow[def.group] = std::max(nextRow[def.group], row + std::max(1, def.rowSpan));
        // Adding to a group's grid makes Qt move the widget under the box, although the control
        // was created as a child of the dialog. Lookups by id therefore still go through the
        // dialog's children.
        l->addWidget(c->widget(), row, std::max(0, def.col), std::max(1, def.rowSpan), std::max(1, def.colSpan));
        // The width is in dialog units: 50 units at a base width of 6 give at least 75 pixels.
        if (def.width > 0) c->widget()->setMinimumWidth(def.width * base.cx / 4);
        // Qt shows a child with its parent unless the child was hidden itself.
        c->widget()->setVisible(!(def.style & res::cs::Hidden));
    }
    // The rows stay at the top of a taller dialog or page, unless a control
    // (a list) grows with it.
    bool grows = false;
    for (int i = 0; i < grid->count(); ++i)
        if (const QWidget* w = grid->itemAt(i)->widget(); w && (w->sizePolicy().verticalPolicy() & QSizePolicy::ExpandFlag))
            grows = true;
    // rowCount() is the index just past the last row, so an empty row takes up the spare height.
    if (!grows) grid->setRowStretch(grid->rowCount(), 1);
    // Buddies are joined in a second pass because a spin button may come before its buddy in the
    // template.
    for (const res::ControlDef& def : def_.controls)
        if (def.kind == res::Ctl::Spin && def.buddy)
            if (auto* s = itemAs<SpinButton>(def.id)) s->setBuddy(item(def.buddy));
}

bool Dialog::initAndLayout() {
    if (QLayout* l = widget()->layout()) {
        l->activate();
        const QSize hint = l->sizeHint();
        const Rect r = windowRect();
        // A side of 1 or less is the placeholder size passed to create(), so the layout's
        // preferred size is used. A child given a real rectangle keeps it.
        if (r.width() <= 1 || r.height() <= 1)
            setWindowPos(Rect(r.left, r.top, r.left + hint.width(), r.top + hint.height()));
    }
    // Laid out before onInitDialog(), so that code there finds the controls at their real places.
    detail::layoutNow(*this);
    if (def_.style & res::ds::Center) centerWindow();
    // Remembered to see whether onInitDialog() moved the dialog; if it did, its choice stands.
    const Point before = windowRect().topLeft();
    const bool focusFirst = onInitDialog();
    // A modal dialog, or one without owner, that did not place itself while
    // it was initialised opens centred over its owner.
    if (isCreated() && topLevel() == this && (modal_ || !owner_) && windowRect().topLeft() == before) centerWindow();
    // Comes after onInitDialog(), which may check radio buttons, and before the search below,
    // which reads the resulting tab focus policy.
    updateRadioTabStops();
    if (focusFirst) {
        for (Window* w : children()) {
            auto* c = dynamic_cast<Control*>(w);
            // The style bit is tested rather than actual visibility, since the dialog has not been
            // shown yet at this point.
            if (!c || !c->isEnabled() || !(c->style() & ws::Visible) || (c->controlStyle() & res::cs::NoTabStop)) continue;
            if (c->isClass("Static") || c->isClass("Custom") || c->isClass("msctls_progress32")) continue;
            if (auto* b = dynamic_cast<Button*>(c); b && b->kind() == Button::Kind::GroupBox) continue;
            // A radio group is entered at its tab stop.
            if (c->inner() && !(c->inner()->focusPolicy() & Qt::TabFocus)) continue;
            c->setFocus();
            break;
        }
    }
    return true;
}

void Dialog::updateRadioTabStops() {
    for (Window* w : children())
        if (auto* b = dynamic_cast<Button*>(w); b && b->kind() == Button::Kind::Radio) b->updateGroupTabStop();
}

// Loads the variables into the controls. Returning true lets initAndLayout() choose the first
// focus; an override that sets the focus itself returns false.
bool Dialog::onInitDialog() {
    updateData(false);
    return true;
}

bool Dialog::createModeless(Window* owner, bool visible) {
    // A null owner keeps the one given to the constructor.
    if (owner) owner_ = owner;
    ended_ = false;
    if (!create(owner_, Rect(0, 0, 1, 1), owner_ ? ws::Popup : 0)) return false;
    Qt::WindowFlags f = Qt::Dialog;
    if (def_.style & res::ds::NoSysMenu) f |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    // Qt hides a widget when its window flags change, so this has to come before show().
    widget()->setWindowFlags(f);
    initAndLayout();
    if (visible && isCreated()) show(true);
    // onInitDialog() may have destroyed the window, so success is judged by what is left.
    return isCreated();
}

bool Dialog::createChild(Window* parent, const Rect& rect, bool visible) {
    ended_ = false;
    // An empty rectangle becomes 1 x 1, which makes initAndLayout() size the page to its layout.
    if (!create(parent, rect.isEmpty() ? Rect(0, 0, 1, 1) : rect, ws::Child)) return false;
    initAndLayout();
    if (visible && isCreated()) show(true);
    return isCreated();
}

int Dialog::doModal() {
    ended_ = false;
    // Cancel is the answer unless endDialog() says otherwise, which covers a window that
    // disappears during the loop. A window that could not be created gives -1.
    result_ = plat::id::Cancel;
    if (!create(owner_, Rect(0, 0, 1, 1), owner_ ? ws::Popup : 0)) return -1;
    Qt::WindowFlags f = Qt::Dialog;
    if (def_.style & res::ds::NoSysMenu) f |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    widget()->setWindowFlags(f);
    // Set before initAndLayout(), which centres modal dialogs over their owner.
    modal_ = true;
    // The handle is kept rather than relying on the pointer, because after the loop the owner may
    // no longer exist and only the handle can be looked up.
    const u64 owner = owner_ && owner_->isCreated() ? owner_->impl().handle : 0;
    // The loop delivers timers and messages: the owner may go meanwhile,
    // and this dialog with it (destroyed with the owner's windows, or
    // deleted with an owner that holds it). Either way it ends as cancelled.
    bool deleted = false;
    deletedInLoop_ = &deleted;
    initAndLayout();
    // onInitDialog() may already have ended the dialog, in which case no loop is run.
    if (!ended_) {
        // A scripted answer presses its button without showing the dialog or entering the loop. If
        // the dialog is still open after that, it ends as cancelled.
        if (auto scripted = detail::scriptedDialog(def_.id, *this)) {
            if (!deleted && !ended_ && isCreated()) pressButton(*scripted);
            // A check that failed keeps the dialog open; the script is done.
            if (!deleted && !ended_) endDialog(plat::id::Cancel);
        } else {
            runModalLoop(deleted);
        }
    }
    // When the object was deleted nothing but locals may be used, so this test comes before any
    // member access.
    if (deleted) return plat::id::Cancel;
    deletedInLoop_ = nullptr;
    if (owner && !detail::windowFromHandle(owner)) owner_ = nullptr;   // the owner went meanwhile
    modal_ = false;
    // Destroyed after the result is copied. The object itself remains, so its variables can be
    // read by the caller and doModal() can be called again.
    const int r = result_;
    if (isCreated()) destroy();
    return r;
}

int Dialog::runModalLoop(const bool& deleted) {
    widget()->setWindowModality(Qt::ApplicationModal);
    show(true);
    // The reference is to the flag in doModal(), which outlives the dialog. It is tested first
    // because the other conditions read members.
    while (!deleted && !ended_ && isCreated() && !quitRequested()) {
        const bool busy = pumpEvents();
        // While events keep coming the loop goes round without waiting. The state is tested again
        // because a handler run by pumpEvents() may have ended or deleted the dialog.
        if (deleted || ended_ || busy || !isCreated()) continue;
        // An idle turn pumps for one millisecond under a virtual clock; with the real clock it
        // blocks until an event arrives.
        if (Clock::isVirtual()) {
            pumpFor(Clock::fromMs(1));
        } else if (QAbstractEventDispatcher* disp = QAbstractEventDispatcher::instance()) {
            disp->processEvents(QEventLoop::WaitForMoreEvents);
        }
    }
    return deleted ? plat::id::Cancel : result_;
}

void Dialog::endDialog(int result) {
    // Only records the outcome: the modal loop notices it at its next test and doModal() destroys
    // the window.
    ended_ = true;
    result_ = result;
}

void Dialog::onOK() {
    DeliberateCheck deliberate;
    // A rejected field leaves the dialog open, with the focus on that field.
    if (!updateData(true)) return;
    endDialog(plat::id::Ok);
}

void Dialog::onCancel() { endDialog(plat::id::Cancel); }

bool Dialog::updateData(bool saveAndValidate) {
    Silence quiet(*this);
    DataExchange dx(*this, saveAndValidate);
    // A Failure thrown anywhere in doDataExchange() skips the remaining fields. Variables saved
    // before the rejected one keep their new values.
    try {
        doDataExchange(dx);
    } catch (const DataExchange::Failure&) {
        return false;
    }
    // Only a complete save forgets the failed field; loading the controls does not.
    if (saveAndValidate) failed_ = {};
    return true;
}

bool Dialog::holdsFailure(const Control& c) const {
    // True while the field still has the text that was rejected. Once the user edits it the
    // failure no longer holds, and the next check may report again. Id 0 means no failure.
    return failed_.id != 0 && c.id() == failed_.id && c.isCreated() && c.windowText() == failed_.text;
}

void Dialog::keepFailedFocus(Control& left, bool byUser) {
    // Acts only when the control being left is the one that failed last.
    if (failed_.id == 0 || left.id() != failed_.id || !left.isCreated() || !left.widget()) return;
    if (Window::focus() == &left) return;
    // Within its own window only: another window (a message box, another
    // program) takes the focus as it always does.
    const QWidget* now = QApplication::focusWidget();
    if (!now || now->window() != left.widget()->window()) return;
    // The user leaves the field that failed for another control: it is
    // checked again, so a wrong value is told (once) whatever the page's way
    // of applying, and a mended one lets the focus go. A failing check gives
    // the field the focus back.
    if (byUser && !gDeliberateTold && !isSurface(detail::windowOfWidget(const_cast<QWidget*>(now)))) {
        // A click that brought the message up is taken by it, as by a
        // message window: the control clicked does not act on it.
        if (!updateData(true)) detail::pressTakenByCheck();
        return;
    }
    // Reached when the program moved the focus, the message was already told, or the dialog's
    // surface was clicked. The field takes the focus back without a message, as long as its text
    // is still the rejected one.
    if (holdsFailure(left)) left.setFocus();
}

void Dialog::onClose() {
    // Without a system menu a close request is dropped and does not count as Cancel.
    if (def_.style & res::ds::NoSysMenu) return;
    onCancel();
}

void Dialog::onSize(SizeType, int, int) { detail::layoutNow(*this); }

void Dialog::centerWindow() {
    if (!isCreated() || topLevel() != this) return;
    move(detail::centredIn(detail::centringArea(owner_), windowRect().size()));
}

// ---------------------------------------------------------------- controls

Control* Dialog::item(int id) const {
    // Looks at direct children only. With repeated ids the first control wins, and windows that
    // are not controls are passed over.
    for (Window* w : children())
        if (w->id() == id)
            if (auto* c = dynamic_cast<Control*>(w)) return c;
    return nullptr;
}

void Dialog::setItemText(int id, const std::string& text) {
    Silence s(*this);
    if (Control* c = item(id)) c->setWindowText(text);
}

std::string Dialog::itemText(int id) const {
    const Control* c = item(id);
    return c ? c->windowText() : std::string();
}

void Dialog::setItemInt(int id, i64 value, bool isSigned) {
    // Unsigned output reinterprets the bits: -1 is written as 18446744073709551615.
    setItemText(id, isSigned ? formatC("%lld", static_cast<long long>(value))
                             : formatC("%llu", static_cast<unsigned long long>(u64(value))));
}

std::optional<i64> Dialog::itemInt(int id, bool isSigned) const {
    const std::string t = itemText(id);
    long long v = 0;
    int n = 0;
    // %n gives the position after trailing blanks, which must be the end of the text. " 42 " is
    // accepted with n 4; "42x" stops at n 2 on the 'x' and gives no value, as does an empty or
    // missing control.
    if (scanC(t.c_str(), " %lld %n", &v, &n) < 1 || t[std::size_t(n)] != '\0') return std::nullopt;
    if (!isSigned && v < 0) return std::nullopt;
    return i64(v);
}

void Dialog::enableItem(int id, bool enable) {
    if (Control* c = item(id)) c->enable(enable);
}

void Dialog::showItem(int id, bool show) {
    if (Control* c = item(id)) c->show(show);
}

void Dialog::checkItem(int id, int state) {
    if (auto* b = itemAs<Button>(id)) b->setCheck(state);
}

int Dialog::isItemChecked(int id) const {
    const auto* b = itemAs<Button>(id);
    return b ? b->getCheck() : 0;
}

void Dialog::checkRadioButton(int firstId, int lastId, int checkId) {
    // Both ends are included, and ids in between that are not buttons are skipped by checkItem().
    // A checkId outside the range unchecks them all.
    for (int i = firstId; i <= lastId; ++i) checkItem(i, i == checkId ? 1 : 0);
}

int Dialog::checkedRadioButton(int firstId, int lastId) const {
    for (int i = firstId; i <= lastId; ++i)
        if (isItemChecked(i)) return i;
    return 0;
}

void Dialog::gotoItem(int id) {
    if (Control* c = item(id)) {
        c->setFocus();
        // The whole text is selected, so that typing replaces it.
        if (auto* e = dynamic_cast<Edit*>(c)) e->setSel(0, -1);
    }
}

void Dialog::pressButton(int id) {
    // Lives until the function returns, so that it also covers the checks run by the button's
    // click.
    std::optional<DeliberateCheck> deliberate;
    if (id == plat::id::Ok) deliberate.emplace();
    if (Control* c = item(id)) {
        if (!c->isEnabled()) return;
        if (auto* b = dynamic_cast<Button*>(c)) {
            b->click();
            // The click already leads to onOK() or onCancel() through its notification; going on
            // would run them twice. The direct calls below serve dialogs without such a button.
            return;
        }
    }
    if (id == plat::id::Ok) onOK();
    else if (id == plat::id::Cancel) onCancel();
}

void Dialog::subclassItem(int id, Control& object) {
    if (!isCreated()) {
        // Before creation the object is only registered, and buildControls() puts it in place. The
        // code below swaps it for a live control.
        bound_[id] = &object;
        return;
    }
    Control* old = item(id);
    if (old == &object) return;
    const auto def = std::find_if(def_.controls.begin(), def_.controls.end(), [id](const res::ControlDef& d) { return d.id == id; });
    if (!old || def == def_.controls.end()) return;
    bound_[id] = &object;
    // Text, items and selection are taken from the live control, since they may have changed since
    // the template was applied.
    const std::string text = old->windowText();
    std::vector<std::string> items;
    int sel = -1;
    if (auto* cb = dynamic_cast<ComboBox*>(old)) {
        for (int i = 0; i < cb->getCount(); ++i) items.push_back(cb->getLBText(i));
        sel = cb->getCurSel();
    }
    res::ControlDef d = *def;
    d.items = items;
    // Cleared so that createFor() does not bring back the template's text over the live one.
    d.text.clear();
    Silence quiet(*this);
    if (!createFor(*this, object, d, font_)) return;
    if (!text.empty() && !dynamic_cast<ComboBox*>(&object)) object.setWindowText(text);
    if (auto* cb = dynamic_cast<ComboBox*>(&object)) cb->setCurSel(sel);
    if (QWidget* pw = old->widget()->parentWidget(); pw && pw->layout()) {
        if (object.widget()->parentWidget() != pw) object.widget()->setParent(pw);
        // replaceWidget() hands the old layout item over to the caller, hence the delete. The new
        // widget takes the old one's cell and spans.
        delete pw->layout()->replaceWidget(old->widget(), object.widget());
    }
    object.show((old->style() & ws::Visible) != 0);
    object.enable(old->isEnabled());
    // Spin buttons that step the old control are pointed at the new one before the old one goes,
    // or they would keep a dangling pointer.
    for (Window* w : children())
        if (auto* s = dynamic_cast<SpinButton*>(w); s && s->buddy() == old) s->setBuddy(&object);
    old->destroy();
    // Frees the old control if it was a default one. A bound object is not in owned_ and just
    // loses its window.
    owned_.erase(std::remove_if(owned_.begin(), owned_.end(), [old](const auto& p) { return p.get() == old; }), owned_.end());
    detail::layoutNow(*this);
}

Size Dialog::dialogBaseUnits() const {
    // A scratch image: the Dc serves only to measure text.
    QImage img(4, 4, QImage::Format_RGB32);
    Dc dc(img, Rect());
    font_.select(dc);
    const Size e = dc.textExtent("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // Average letter width, rounded: the 52 letters divided by 26 give twice the average, and
    // adding 1 before halving rounds it. A total of 340 gives 13, then 14 / 2 = 7. The minimum of
    // 1 keeps both units usable as factors.
    return {std::max(1, (e.cx / 26 + 1) / 2), std::max(1, e.cy)};
}

Rect Dialog::mapDialogRect(const Rect& r) const {
    const Size b = dialogBaseUnits();
    // Divisions truncate: with a base of 6 x 13, a right edge of 50 becomes 75 and a bottom of 14
    // becomes 22.
    return Rect(r.left * b.cx / 4, r.top * b.cy / 8, r.right * b.cx / 4, r.bottom * b.cy / 8);
}

// ---------------------------------------------------------------- notifications

void Dialog::onNotify(int id, u32 code, NotifyHandler handler) { handlers_[{id, code}] = std::move(handler); }

// These helpers wrap a plain function that replies 0. A control has one handler per code, so
// registering again replaces the former one.
void Dialog::onClicked(int id, std::function<void()> h) {
    onNotify(id, notify::Clicked, [h = std::move(h)](Control&) { h(); return LResult(0); });
}
void Dialog::onSelChange(int id, std::function<void()> h) {
    onNotify(id, notify::SelChange, [h = std::move(h)](Control&) { h(); return LResult(0); });
}
void Dialog::onEditChange(int id, std::function<void()> h) {
    onNotify(id, notify::EditChange, [h = std::move(h)](Control&) { h(); return LResult(0); });
}
void Dialog::onKillFocus(int id, std::function<void()> h) {
    onNotify(id, notify::KillFocus, [h = std::move(h)](Control&) { h(); return LResult(0); });
}

LResult Dialog::onControlNotify(int id, u32 code, Control& control) {
    // While data is being exchanged no handler runs, so writing the controls does not look like
    // input from the user.
    if (exchanging_ > 0) return 0;
    // A registered handler replaces the built-in meaning of Ok and Cancel; it has to call onOK()
    // or onCancel() itself if that is still wanted.
    if (auto it = handlers_.find({id, code}); it != handlers_.end()) {
        NotifyHandler h = it->second;   // the handler may replace itself
        return h(control);
    }
    if (code == notify::Clicked) {
        if (id == plat::id::Ok) onOK();
        else if (id == plat::id::Cancel) onCancel();
    }
    return 0;
}

LResult Dialog::windowProc(u32 message, WParam w, LParam l) {
    if (message == msg::Command && l != 0) {
        auto* c = reinterpret_cast<Control*>(l);
        // lParam is a bare pointer, so it is looked up among the descendants before it is used.
        if (!isDescendantOf(*this, c)) return 0;
        // OK clicked, or a field the user left for another control: what
        // they check is checked at the user's wish.
        std::optional<DeliberateCheck> deliberate;
        if ((notifyCode(w) == notify::Clicked && notifyId(w) == plat::id::Ok) ||
            (notifyCode(w) == notify::KillFocus && detail::focusMovedByUser()))
            deliberate.emplace();
        const LResult r = onControlNotify(notifyId(w), notifyCode(w), *c);
        // Looked up again because the handler may have destroyed the control. The deliberate check
        // is still open here, so a message the handler told is not repeated.
        if (notifyCode(w) == notify::KillFocus && isDescendantOf(*this, c)) keepFailedFocus(*c, deliberate.has_value());
        return r;
    }
    // An Ok or Cancel command that comes without a control acts as a press of that button, unless
    // the dialog handles the command itself.
    if (message == msg::Command && (w == WParam(plat::id::Ok) || w == WParam(plat::id::Cancel)) && !hasOwnHandler(u32(w))) {
        pressButton(int(w));
        return 1;
    }
    return Window::windowProc(message, w, l);
}

// ---------------------------------------------------------------- data exchange

Control* DataExchange::prepareCtrl(int id) {
    // Remembered even when no such control exists. fail() blames this id, so a range check must
    // directly follow the exchange of its own field.
    last_ = id;
    return dialog_.item(id);
}

Control* DataExchange::prepareEdit(int id) { return prepareCtrl(id); }

bool DataExchange::repeatsFailure() const {
    const Control* c = dialog_.item(last_);
    return save_ && c && dialog_.holdsFailure(*c);
}

bool DataExchange::tellsFailure() const {
    // The first failure within a deliberate check is told even if the field already holds it.
    // Otherwise a failure that repeats with unchanged text stays silent.
    const bool retold = gDeliberateChecks > 0 && !gDeliberateTold;
    if (repeatsFailure() && !retold) return false;
    if (gDeliberateChecks > 0) gDeliberateTold = true;
    return true;
}

void DataExchange::fail() {
    if (save_) {
        if (Control* c = dialog_.item(last_)) {
            // Recorded before the focus moves, because the focus change can come back to
            // keepFailedFocus(), which reads this record.
            dialog_.failed_ = {last_, c->windowText()};
            c->setFocus();
            if (auto* e = dynamic_cast<Edit*>(c)) e->setSel(0, -1);
        }
    }
    // Thrown in both directions, though only a save records the field. Callers rely on fail() not
    // returning.
    throw Failure{};
}

namespace ddx {

void text(DataExchange& dx, int id, std::string& value) {
    Control* c = dx.prepareEdit(id);
    // When the control is missing the variable stays as it is; the other exchange functions follow
    // the same rule.
    if (!c) return;
    if (dx.saveAndValidate()) value = c->windowText();
    else c->setWindowText(value);
}

void failInteger(DataExchange& dx) {
    // The message is optional, the failure is not: fail() throws, so the callers below store only
    // values that parsed.
    if (dx.tellsFailure()) messageBoxId(IDS_PARSE_INT, mb::Ok | mb::IconExclamation);
    dx.fail();
}

void text(DataExchange& dx, int id, i64& value, bool isSigned) {
    Control* c = dx.prepareEdit(id);
    if (!c) return;
    if (!dx.saveAndValidate()) {
        c->setWindowText(isSigned ? formatC("%lld", static_cast<long long>(value))
                                  : formatC("%llu", static_cast<unsigned long long>(u64(value))));
        return;
    }
    const std::string t = c->windowText();
    int n = 0;
    if (isSigned) {
        long long v = 0;
        if (scanC(t.c_str(), " %lld %n", &v, &n) < 1 || t[std::size_t(n)] != '\0') failInteger(dx);
        value = i64(v);
    } else {
        unsigned long long v = 0;
        const std::size_t first = t.find_first_not_of(" \t");
        // %llu would accept a minus sign and wrap "-1" to 18446744073709551615, so a leading '-'
        // is refused by hand. Blank text and values above the i64 maximum, which value could not
        // hold, fail too.
        if (first == std::string::npos || t[first] == '-' || scanC(t.c_str(), " %llu %n", &v, &n) < 1 ||
            t[std::size_t(n)] != '\0' || v > u64(std::numeric_limits<i64>::max()))
            failInteger(dx);
        value = i64(v);
    }
}

namespace {
// Shared by float and double. The digits matter only for writing: 6 and 15 significant digits show
// 0.1 as "0.1" and not its binary remainder.
template <class F>
void realText(DataExchange& dx, int id, F& value, int digits) {
    Control* c = dx.prepareEdit(id);
    if (!c) return;
    if (!dx.saveAndValidate()) {
        c->setWindowText(formatC("%.*g", digits, double(value)));
        return;
    }
    const std::string t = c->windowText();
    double v = 0;
    int n = 0;
    if (scanC(t.c_str(), " %lf %n", &v, &n) < 1 || t[std::size_t(n)] != '\0') {
        if (dx.tellsFailure()) messageBoxId(IDS_PARSE_REAL, mb::Ok | mb::IconExclamation);
        dx.fail();
    }
    value = F(v);
}
} // namespace

void text(DataExchange& dx, int id, float& value) { realText(dx, id, value, 6); }
void text(DataExchange& dx, int id, double& value) { realText(dx, id, value, 15); }

void check(DataExchange& dx, int id, int& value) {
    auto* b = dynamic_cast<Button*>(dx.prepareCtrl(id));
    if (!b) return;
    if (dx.saveAndValidate()) value = b->getCheck();
    else b->setCheck(value);
}

void check(DataExchange& dx, int id, bool& value) {
    // Goes through an int that starts from the current value, so a missing check box leaves the
    // variable unchanged.
    int v = value ? 1 : 0;
    check(dx, id, v);
    value = v != 0;
}

void radio(DataExchange& dx, int id, int& index) {
    Control* first = dx.prepareCtrl(id);
    if (!first) return;
    const auto& kids = dx.dialog().children();
    auto it = std::find(kids.begin(), kids.end(), static_cast<Window*>(first));
    int i = 0;
    // -1 stands for no button checked. When loading, an index that matches no button unchecks the
    // whole group.
    if (dx.saveAndValidate()) index = -1;
    for (; it != kids.end(); ++it, ++i) {
        auto* b = dynamic_cast<Button*>(*it);
        if (!b || b->kind() != Button::Kind::Radio) break;
        // The first button may carry the group style itself, so the style ends the walk only from
        // the second on. With the second of three checked, a save gives 1; loading 1 checks that
        // one and unchecks the others.
        if (i > 0 && (b->controlStyle() & res::cs::Group)) break;
        if (dx.saveAndValidate()) {
            if (b->getCheck() && index < 0) index = i;
        } else {
            b->setCheck(i == index ? 1 : 0);
        }
    }
}

void cbIndex(DataExchange& dx, int id, int& index) {
    auto* cb = dynamic_cast<ComboBox*>(dx.prepareCtrl(id));
    if (!cb) return;
    if (dx.saveAndValidate()) index = cb->getCurSel();
    else cb->setCurSel(index);
}

void cbString(DataExchange& dx, int id, std::string& value) {
    auto* cb = dynamic_cast<ComboBox*>(dx.prepareCtrl(id));
    if (!cb) return;
    if (dx.saveAndValidate()) {
        value = cb->windowText();
    } else if (cb->editField()) {
        cb->setWindowText(value);
    } else if (cb->selectString(-1, value) < 0) {
        cb->setCurSel(-1);
    }
}

void lbIndex(DataExchange& dx, int id, int& index) {
    auto* lb = dynamic_cast<ListBox*>(dx.prepareCtrl(id));
    if (!lb) return;
    if (dx.saveAndValidate()) index = lb->getCurSel();
    else lb->setCurSel(index);
}

void slider(DataExchange& dx, int id, int& pos) {
    auto* s = dynamic_cast<Slider*>(dx.prepareCtrl(id));
    if (!s) return;
    if (dx.saveAndValidate()) pos = s->getPos();
    else s->setPos(pos);
}

void control(DataExchange& dx, int id, Control& object) {
    // Runs at every exchange in either direction, but the swap happens only while another control
    // still has the id.
    if (dx.dialog().item(id) != &object) dx.dialog().subclassItem(id, object);
}

} // namespace ddx

namespace ddv {

namespace {

// The range's message, unless it repeats the failure the dialog holds; then
// the exchange fails.
[[noreturn]] void failShowing(DataExchange& dx, const std::string& text) {
    if (dx.tellsFailure()) messageBox(text, mb::Ok | mb::IconExclamation);
    dx.fail();
}

void realRange(DataExchange& dx, double value, double minVal, double maxVal, int digits) {
    // Limits are inclusive and loading is not checked. Asking whether the value lies inside,
    // rather than outside, also rejects NaN, for which both comparisons are false.
    if (!dx.saveAndValidate() || (value >= minVal && value <= maxVal)) return;
    failShowing(dx, formatMessageId(IDS_PARSE_REAL_RANGE, {formatC("%.*g", digits, minVal), formatC("%.*g", digits, maxVal)}));
}

} // namespace

void minMaxInt(DataExchange& dx, i64 value, i64 minVal, i64 maxVal) {
    // Works on the value the preceding exchange has just stored, so on failure the variable
    // already holds the out-of-range number.
    if (!dx.saveAndValidate() || (value >= minVal && value <= maxVal)) return;
    failShowing(dx, formatMessageId(IDS_PARSE_INT_RANGE, {formatC("%lld", static_cast<long long>(minVal)),
                                                          formatC("%lld", static_cast<long long>(maxVal))}));
}

void minMaxUInt(DataExchange& dx, u64 value, u64 minVal, u64 maxVal) {
    if (!dx.saveAndValidate() || (value >= minVal && value <= maxVal)) return;
    failShowing(dx, formatMessageId(IDS_PARSE_INT_RANGE, {formatC("%llu", static_cast<unsigned long long>(minVal)),
                                                          formatC("%llu", static_cast<unsigned long long>(maxVal))}));
}

void minMaxFloat(DataExchange& dx, float value, float minVal, float maxVal) { realRange(dx, value, minVal, maxVal, 6); }
void minMaxDouble(DataExchange& dx, double value, double minVal, double maxVal) {
    realRange(dx, value, minVal, maxVal, 15);
}

void maxChars(DataExchange& dx, const std::string& value, int count) {
    // Compares std::string's size; a text of exactly count passes.
    if (!dx.saveAndValidate() || int(value.size()) <= count) return;
    failShowing(dx, formatMessageId(IDS_PARSE_STRING_SIZE, {std::to_string(count)}));
}

} // namespace ddv

} // namespace plat
