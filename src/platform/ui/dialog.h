#pragma once
// Dialogs from templates: modal (doModal, scriptable by ModalScript like the
// message boxes) and modeless (top-level, or a child such as a property page
// or a dialog bar). The controls of the template are laid out by Qt layouts
// from their grid cells; they are found by id. Notifications from the
// controls go to the handlers the dialog registers (onClicked, onSelChange,
// onEditChange, onKillFocus, onNotify); none is delivered while the dialog
// writes its own data into its controls (updateData(false), setItemText,
// setItemInt, or inside a Dialog::Silence scope).
//
// Data exchange: doDataExchange(dx) lists the members with the ddx:: and
// ddv:: functions; updateData(false) writes the members into the controls,
// updateData(true) reads and validates them. A failing check shows its
// message, gives the failing control the focus and makes updateData return
// false (OK then keeps the dialog open; a page stays active). The control
// then keeps the focus while it holds that wrong value: the focus comes back
// to it when it goes to another widget of its window (a button pressed
// meanwhile still acts). Editing the value, or a check that passes, lets it
// go. A check the user asks for (OK, Apply, a page change, a field left for
// another control by the user: a DeliberateCheck) tells the wrong value
// again, once; a check that only follows from something else (a change the
// page applies at once, the focus the layer gives back while the message is
// handled) shows no second message for the same wrong value.
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/ui/control.h"
#include "platform/ui/modal.h"
#include "platform/base/resources.h"

namespace plat {

class DataExchange;

class Dialog : public Window {
public:
    // The template `templateId` of the resources (none: an empty dialog).
    explicit Dialog(int templateId, Window* owner = nullptr);
    // A template given as data (tests, generated dialogs).
    explicit Dialog(const res::DialogDef& def, Window* owner = nullptr);
    ~Dialog() override;

    int templateId() const { return def_.id; }
    const res::DialogDef& dialogTemplate() const { return def_; }
    // False when the program's resources hold no template of the id the
    // dialog was made with (it then has an empty one).
    bool hasTemplate() const { return hasTemplate_; }
    Window* owner() const { return owner_; }
    void setOwner(Window* owner) { owner_ = owner; }

    // Runs the dialog modally; the result of endDialog (plat::id::Ok, plat::id::Cancel,
    // ...), or -1 when the dialog could not be created. Under a ModalScript
    // the script's answer runs on the initialised dialog instead of the user;
    // the button it returns is then pressed (unless it ended the dialog).
    int doModal();
    // A top-level modeless dialog (visible unless the template is hidden).
    bool createModeless(Window* owner = nullptr, bool visible = true);
    // A child dialog: property pages and dialog bars.
    bool createChild(Window* parent, const Rect& rect = Rect(), bool visible = true);

    void endDialog(int result);
    bool ended() const { return ended_; }
    int result() const { return result_; }

    // Hooks.
    // After the controls exist; the default writes the data into them
    // (updateData(false)). True: the first control that takes input gets
    // the focus.
    virtual bool onInitDialog();
    virtual void doDataExchange(DataExchange& dx) {}
    // The default reads and validates the data and ends the dialog with plat::id::Ok.
    virtual void onOK();
    virtual void onCancel();

    bool updateData(bool saveAndValidate = true);
    bool isExchanging() const { return exchanging_ > 0; }
    // Notifications stay silent while it lives.
    class Silence {
    public:
        explicit Silence(Dialog& d) : d_(d) { ++d_.exchanging_; }
        ~Silence() { --d_.exchanging_; }
        Silence(const Silence&) = delete;
        Silence& operator=(const Silence&) = delete;

    private:
        Dialog& d_;
    };

    // While one lives, failing checks tell their message even when they
    // repeat the failure a dialog holds (once: what the message's handling
    // brings about stays silent). Scopes nest; only the outermost counts.
    class DeliberateCheck {
    public:
        DeliberateCheck();
        ~DeliberateCheck();
        DeliberateCheck(const DeliberateCheck&) = delete;
        DeliberateCheck& operator=(const DeliberateCheck&) = delete;
    };

    // Controls by id.
    Control* item(int id) const;
    template <class T>
    T* itemAs(int id) const { return dynamic_cast<T*>(item(id)); }
    void setItemText(int id, const std::string& text);
    std::string itemText(int id) const;
    void setItemInt(int id, i64 value, bool isSigned = true);
    // Nothing when the text is no integer (or out of range when unsigned).
    std::optional<i64> itemInt(int id, bool isSigned = true) const;
    void enableItem(int id, bool enable = true);
    void showItem(int id, bool show = true);
    void checkItem(int id, int state);
    int isItemChecked(int id) const;
    // Checks `checkId` and unchecks the other radio buttons first..last.
    void checkRadioButton(int firstId, int lastId, int checkId);
    // The checked one of first..last, 0 when none.
    int checkedRadioButton(int firstId, int lastId) const;
    void gotoItem(int id);
    void setDefaultButton(int id) { defaultButton_ = id; }
    int defaultButton() const { return defaultButton_; }
    // As the user presses button `id`: a disabled or missing button does
    // nothing; a template button notifies Clicked; plat::id::Ok and plat::id::Cancel run
    // onOK and onCancel when no handler takes the click.
    void pressButton(int id);
    void centerWindow();

    // Binds `object` to the template control `id` (the program's subclass of
    // the control). Before creation the object is created in its place; later
    // it replaces the default control in its cell, taking its text and items.
    void subclassItem(int id, Control& object);

    // Dialog units, from the dialog's font.
    const ControlFont& dialogFont() const { return font_; }
    Size dialogBaseUnits() const;
    Rect mapDialogRect(const Rect& dialogUnits) const;

    // Notification handlers; later registrations replace earlier ones.
    using NotifyHandler = std::function<LResult(Control&)>;
    void onNotify(int id, u32 code, NotifyHandler handler);
    void onClicked(int id, std::function<void()> handler);
    void onSelChange(int id, std::function<void()> handler);
    void onEditChange(int id, std::function<void()> handler);
    void onKillFocus(int id, std::function<void()> handler);
    // The window's own kill-focus hook stays in reach beside the handlers'.
    using Window::onKillFocus;
    bool hasNotifyHandler(int id, u32 code) const { return handlers_.count({id, code}) != 0; }

    LResult windowProc(u32 message, WParam wParam, LParam lParam) override;

protected:
    bool onCreate() override;
    void onSize(SizeType type, int cx, int cy) override;
    void onClose() override;
    // A notification of control `id`; the default runs the registered handler.
    virtual LResult onControlNotify(int id, u32 code, Control& control);
    // Called by the scripted and the real modal run; overridable by sheets.
    bool initAndLayout();

private:
    void buildControls();
    // Each radio group one tab stop, on its checked button.
    void updateRadioTabStops();
    Control* makeControl(const res::ControlDef& def);
    int runModalLoop(const bool& deleted);
    // The control that failed a check still holds the value it failed with.
    bool holdsFailure(const Control& control) const;
    // `left` lost the focus: a control holding a failed value takes it back;
    // left by the user, it is checked again.
    void keepFailedFocus(Control& left, bool byUser);

    res::DialogDef def_;
    bool hasTemplate_ = true;
    Window* owner_ = nullptr;
    ControlFont font_;
    std::vector<std::unique_ptr<Control>> owned_;
    std::map<int, Control*> bound_;
    std::map<std::pair<int, u32>, NotifyHandler> handlers_;
    int exchanging_ = 0;
    bool ended_ = false;
    bool modal_ = false;
    // Set when the dialog is deleted inside its own modal loop (held by an
    // owner that went meanwhile): doModal touches it no more.
    bool* deletedInLoop_ = nullptr;
    int result_ = 0;
    int defaultButton_ = plat::id::Ok;
    // The control whose value failed the last check, and that value.
    struct FailedValue {
        int id = 0;
        std::string text;
    } failed_;
    friend class DataExchange;
};

class DataExchange {
public:
    DataExchange(Dialog& dialog, bool saveAndValidate) : dialog_(dialog), save_(saveAndValidate) {}
    Dialog& dialog() const { return dialog_; }
    bool saveAndValidate() const { return save_; }

    // The control that the following checks are about; failing gives it the focus.
    Control* prepareCtrl(int id);
    Control* prepareEdit(int id);
    // Ends the exchange as failed (after the message was shown).
    [[noreturn]] void fail();
    // Whether failing now repeats the dialog's last failure: the same
    // control with the same wrong value.
    bool repeatsFailure() const;
    // Whether the failing check shows its message: a new failure, or the
    // first one of a deliberate check.
    bool tellsFailure() const;
    int lastControl() const { return last_; }

    struct Failure {};

private:
    Dialog& dialog_;
    bool save_;
    int last_ = 0;
};

namespace ddx {
// Text of an edit, static or combo box.
void text(DataExchange& dx, int id, std::string& value);
// Integers: a text that is no integer, or does not fit the type, fails with
// "Please enter an integer."
void text(DataExchange& dx, int id, i64& value, bool isSigned = true);
[[noreturn]] void failInteger(DataExchange& dx);
template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, i64>)
void text(DataExchange& dx, int id, T& value) {
    i64 v = i64(value);
    const bool isSigned = std::is_signed_v<T>;
    text(dx, id, v, isSigned);
    if (dx.saveAndValidate()) {
        if (v < i64(std::numeric_limits<T>::min()) || (v > 0 && u64(v) > u64(std::numeric_limits<T>::max()))) {
            dx.prepareEdit(id);
            failInteger(dx);
        }
        value = T(v);
    }
}
// Floats as "%.*g" (6 digits for float, 15 for double); a text that is no
// number fails with "Please enter a number."
void text(DataExchange& dx, int id, float& value);
void text(DataExchange& dx, int id, double& value);
void check(DataExchange& dx, int id, int& value);
void check(DataExchange& dx, int id, bool& value);
// The index of the checked button of the radio group that starts at `id`
// (-1: none).
void radio(DataExchange& dx, int id, int& index);
void cbIndex(DataExchange& dx, int id, int& index);
void cbString(DataExchange& dx, int id, std::string& value);
void lbIndex(DataExchange& dx, int id, int& index);
void slider(DataExchange& dx, int id, int& pos);
// Binds `object` to control `id` (once).
void control(DataExchange& dx, int id, Control& object);
} // namespace ddx

namespace ddv {
// Only while saving: a value outside min..max shows "Please enter an integer
// between %1 and %2." (or "a number") and fails.
void minMaxInt(DataExchange& dx, i64 value, i64 minVal, i64 maxVal);
void minMaxUInt(DataExchange& dx, u64 value, u64 minVal, u64 maxVal);
void minMaxFloat(DataExchange& dx, float value, float minVal, float maxVal);
void minMaxDouble(DataExchange& dx, double value, double minVal, double maxVal);
void maxChars(DataExchange& dx, const std::string& value, int count);
} // namespace ddv

// String ids of the exchange's messages.
constexpr int IDS_PARSE_INT = 0xF120;
constexpr int IDS_PARSE_REAL = 0xF121;
constexpr int IDS_PARSE_INT_RANGE = 0xF122;
constexpr int IDS_PARSE_REAL_RANGE = 0xF123;
constexpr int IDS_PARSE_STRING_SIZE = 0xF124;

} // namespace plat
