/*
 * Runs the modal prompts of the UI: message boxes, file dialogs, and the scripted answers for
 * those as well as for menus and dialogs. While a script is current, a prompt is recorded in its
 * log and takes the next queued answer instead of waiting for a user; otherwise a Qt box or dialog
 * is run. Message boxes from windows and from the service object both end in one function, so
 * script, caption and button mapping apply to both. The service object is registered during static
 * initialization and again when a script is created, so code that knows only the service interface
 * gets here too.
 */
#include "platform/ui/modal.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QTreeView>

#include <deque>

#include "platform/base/text.h"
#include "platform/system/paths.h"
#include "platform/ui/loop.h"
#include "platform/ui/loopwatch.h"
#include "platform/ui/window.h"
#include "platform/ui/placement_p.h"
#include "platform/ui/window_p.h"

namespace plat {

// One queue serves the four kinds of prompt, so answers must be queued in the order in which the
// prompts will appear, whatever their kind.
struct ModalScript::Impl {
    struct Answer {
        Kind kind;
        int result = 0;
        // Zero accepts any message box; another value must equal the string id of the box shown.
        int expectId = 0;
        // An empty optional stands for a cancelled file dialog.
        std::optional<std::string> path;
        int filterIndex = 0;
        u32 command = 0;
        int dialogId = 0;
        std::function<int(Window&)> dialog;
        bool real = false;   // the dialog itself runs
    };
    std::deque<Answer> answers;
    // Filled before an answer is looked for, so prompts that found no answer are listed here too.
    std::vector<Asked> asked;
    std::vector<std::string> unexpected;
    // The script that was current when this one was created; it becomes current again when this
    // one ends.
    ModalScript* previous = nullptr;
};

namespace {

// These two change together: the second points to the data of the first, or both are null when no
// script is current. The prompt functions test only the second.
ModalScript* gScript = nullptr;
ModalScript::Impl* gScriptImpl = nullptr;
// Shared by all scripts rather than kept in one, so it stays set after a script ends.
std::function<void(const std::string&)> gFailure;
std::string gCaption;
std::function<std::string()> gRememberedFolder;

const char* kindName(ModalScript::Kind k) {
    switch (k) {
    case ModalScript::Kind::MessageBox: return "message box";
    case ModalScript::Kind::FileDialog: return "file dialog";
    case ModalScript::Kind::Menu: return "context menu";
    case ModalScript::Kind::Dialog: return "dialog";
    }
    return "?";
}

// Takes the next answer when it is of `kind`; records a failure otherwise.
std::optional<ModalScript::Impl::Answer> takeAnswer(ModalScript::Kind kind, const std::string& what) {
    ModalScript::Impl& s = *gScriptImpl;
    // On a mismatch the front answer stays in the queue, so it can still serve a later prompt of
    // its own kind. Callers get nullopt and fall back to a cancelling result of their own.
    if (s.answers.empty() || s.answers.front().kind != kind) {
        const std::string m = std::string("unexpected ") + kindName(kind) + ": " + what +
                              (s.answers.empty() ? " (no answer left)"
                                                 : std::string(" (next answer is for a ") +
                                                       kindName(s.answers.front().kind) + ")");
        s.unexpected.push_back(m);
        if (gFailure) gFailure(m);
        return std::nullopt;
    }
    ModalScript::Impl::Answer a = std::move(s.answers.front());
    s.answers.pop_front();
    return a;
}

QMessageBox::StandardButtons buttonsOf(u32 flags) {
    // The flags hold the button set and the icon in separate bit fields, so each is masked out
    // before it is compared. An unlisted button set gives a single Ok button.
    switch (flags & mb::ButtonMask) {
    case mb::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case mb::AbortRetryIgnore: return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
    case mb::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case mb::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case mb::RetryCancel: return QMessageBox::Retry | QMessageBox::Cancel;
    default: return QMessageBox::Ok;
    }
}

// Turns Qt's button values into the command ids callers compare with. A value outside the offered
// sets counts as Cancel.
int resultOf(int button) {
    switch (button) {
    case QMessageBox::Ok: return id::Ok;
    case QMessageBox::Cancel: return id::Cancel;
    case QMessageBox::Abort: return id::Abort;
    case QMessageBox::Retry: return id::Retry;
    case QMessageBox::Ignore: return id::Ignore;
    case QMessageBox::Yes: return id::Yes;
    case QMessageBox::No: return id::No;
    default: return id::Cancel;
    }
}

int showBox(Window* owner, int stringId, std::string_view text, std::string_view caption, u32 flags) {
    // The script is asked before any GUI application is ensured, so a scripted box creates no
    // widget.
    if (gScriptImpl) {
        ModalScript::Asked a{ModalScript::Kind::MessageBox, stringId, std::string(text), flags, {}, 0};
        gScriptImpl->asked.push_back(a);
        auto answer = takeAnswer(ModalScript::Kind::MessageBox, "\"" + std::string(text) + "\"");
        if (!answer) return closeBoxResult(flags);
        // A wrong string id is reported, but the scripted result is still returned, so the calling
        // code carries on as scripted. A missing answer instead gives the result of closing the
        // box.
        if (answer->expectId != 0 && answer->expectId != stringId) {
            const std::string m = "message box " + std::to_string(stringId) + " shown where " +
                                  std::to_string(answer->expectId) + " was expected";
            gScriptImpl->unexpected.push_back(m);
            if (gFailure) gFailure(m);
        }
        return answer->result;
    }
    ensureGuiApplication();
    // On the heap: the owner's widget is the box's parent, and deletes it
    // when the owner goes while the box is open.
    QPointer<QMessageBox> box = new QMessageBox(owner ? owner->widget() : nullptr);
    // The guarded pointer is copied into the callback, so the callback does nothing if the box has
    // already been deleted. Closing with 0 gives a value that is tested for below and matches no
    // button.
    detail::LoopWatch watch(owner, [box] {
        if (box) box->done(0);
    });
    box->setText(QString::fromUtf8(text.data(), qsizetype(text.size())));
    // The first caption that is not empty wins: the argument, then the one set for the program,
    // then the loaded string.
    const std::string cap = caption.empty() ? (gCaption.empty() ? loadString(0xE000) : gCaption) : std::string(caption);
    box->setWindowTitle(QString::fromStdString(cap));
    box->setStandardButtons(buttonsOf(flags));
    switch (flags & mb::IconMask) {
    case mb::IconStop: box->setIcon(QMessageBox::Critical); break;
    case mb::IconQuestion: box->setIcon(QMessageBox::Question); break;
    case mb::IconExclamation: box->setIcon(QMessageBox::Warning); break;
    case mb::IconInformation: box->setIcon(QMessageBox::Information); break;
    default: break;
    }
    const int r = box->exec();
    // The box must be tested before it is deleted, because the owner may have destroyed it while
    // exec was running. In that case, and when the watch ended or the code is 0, the return value
    // is no button choice and the close result is used. Deleting a null guarded pointer does
    // nothing.
    const bool cancelled = !box || watch.ended() || r == 0;
    delete box;
    return cancelled ? closeBoxResult(flags) : resultOf(r);
}

// "Text|*.a;*.b|Other|*.c||" -> Qt's "Text (*.a *.b);;Other (*.c)".
QStringList qtFilters(const std::string& filter) {
    QStringList out;
    const QStringList parts = QString::fromStdString(filter).split('|');
    // Labels and patterns alternate, so the step is two. The closing "||" leaves an empty label,
    // which ends the loop, and the bound drops a last label that has no pattern.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty()) break;
        QString patterns = parts[i + 1];
        patterns.replace(';', ' ');
        QString text = parts[i];
        if (!text.contains('(')) text += " (" + patterns + ")";
        else if (!text.contains(patterns)) text = text.left(text.indexOf('(')).trimmed() + " (" + patterns + ")";
        out << text;
    }
    return out;
}

std::string withDefaultExt(const std::string& path, const std::string& ext) {
    if (ext.empty()) return path;
    const QFileInfo fi(QString::fromStdString(path));
    // Any suffix counts, not just a known one: with "txt", "notes" becomes "notes.txt" but
    // "notes.v2" stays as it is. This also makes a second call on the same path harmless.
    if (!fi.suffix().isEmpty()) return path;
    return path + "." + ext;
}

} // namespace

// ---------------------------------------------------------------- ModalScript

ModalScript::ModalScript() : d_(std::make_unique<Impl>()) {
    detail::installQtUiServices();
    d_->previous = gScript;
    gScript = this;
    gScriptImpl = d_.get();
}

ModalScript::~ModalScript() {
    // Only the current script hands over, so the end of another one leaves the current script in
    // place.
    if (gScript == this) {
        gScript = d_->previous;
        gScriptImpl = gScript ? gScript->d_.get() : nullptr;
    }
}

ModalScript& ModalScript::answerMessage(int result, int expectId) {
    Impl::Answer a{Kind::MessageBox};
    a.result = result;
    a.expectId = expectId;
    d_->answers.push_back(std::move(a));
    return *this;
}

ModalScript& ModalScript::answerFile(std::optional<std::string> path, int filterIndex) {
    Impl::Answer a{Kind::FileDialog};
    a.path = std::move(path);
    a.filterIndex = filterIndex;
    d_->answers.push_back(std::move(a));
    return *this;
}

ModalScript& ModalScript::answerMenu(u32 command) {
    Impl::Answer a{Kind::Menu};
    a.command = command;
    d_->answers.push_back(std::move(a));
    return *this;
}

// The function is called with the window of the dialog being asked about, so it can work on that
// dialog before it returns the result. An empty function answers with Ok.
ModalScript& ModalScript::answerDialog(int dialogId, std::function<int(Window&)> answer) {
    Impl::Answer a{Kind::Dialog};
    a.dialogId = dialogId;
    a.dialog = std::move(answer);
    d_->answers.push_back(std::move(a));
    return *this;
}

// Queues an answer that lets the dialog itself run; prompts it opens in turn take the answers that
// follow in the queue.
ModalScript& ModalScript::showDialog(int dialogId) {
    Impl::Answer a{Kind::Dialog};
    a.dialogId = dialogId;
    a.real = true;
    d_->answers.push_back(std::move(a));
    return *this;
}

const std::vector<ModalScript::Asked>& ModalScript::asked() const { return d_->asked; }
const std::vector<std::string>& ModalScript::unexpected() const { return d_->unexpected; }
// A count above zero at the end of a run means that prompts the script expected did not come.
std::size_t ModalScript::pending() const { return d_->answers.size(); }
void ModalScript::setFailureHandler(std::function<void(const std::string&)> handler) { gFailure = std::move(handler); }

namespace detail {

// Returns nullopt when the dialog has to run itself, either because no script is current or
// because the answer asks for it; in the second case the prompt is already logged and its answer
// used up. Unlike a message box, a dialog with the wrong id is cancelled, since the queued
// function was written for another dialog.
std::optional<int> scriptedDialog(int dialogId, Window& dialog) {
    if (!gScriptImpl) return std::nullopt;
    ModalScript::Asked a{ModalScript::Kind::Dialog, 0, dialog.text(), 0, {}, dialogId};
    gScriptImpl->asked.push_back(a);
    auto answer = takeAnswer(ModalScript::Kind::Dialog, "dialog " + std::to_string(dialogId));
    if (!answer) return id::Cancel;
    if (answer->dialogId != 0 && answer->dialogId != dialogId) {
        const std::string m = "dialog " + std::to_string(dialogId) + " shown where " +
                              std::to_string(answer->dialogId) + " was expected";
        gScriptImpl->unexpected.push_back(m);
        if (gFailure) gFailure(m);
        return id::Cancel;
    }
    if (answer->real) return std::nullopt;
    return answer->dialog ? answer->dialog(dialog) : id::Ok;
}

std::optional<u32> scriptedMenu(const MenuChoiceRequest& request) {
    if (!gScriptImpl) return std::nullopt;
    ModalScript::Asked a{ModalScript::Kind::Menu};
    // The log holds the item texts in one string, such as "Cut|Copy|Paste". The command returned
    // is the scripted one and is not compared with these items.
    for (const auto& [cmd, text] : request.items) a.text += (a.text.empty() ? "" : "|") + text;
    gScriptImpl->asked.push_back(a);
    auto answer = takeAnswer(ModalScript::Kind::Menu, a.text);
    if (!answer) return 0u;
    return answer->command;
}

} // namespace detail

// ---------------------------------------------------------------- message boxes

void setMessageBoxCaption(const std::string& caption) { gCaption = caption; }

int messageBox(Window* owner, std::string_view text, std::string_view caption, u32 flags) {
    // Text given directly has no string id, so 0 is logged, and a scripted answer that expects a
    // certain id reports a mismatch here.
    return showBox(owner, 0, text, caption, flags);
}

// ---------------------------------------------------------------- file dialogs

void setRememberedFolder(std::function<std::string()> remembered) { gRememberedFolder = std::move(remembered); }

std::string fileDialogStartFolder() {
    if (gRememberedFolder) {
        const std::string folder = gRememberedFolder();
        const QFileInfo fi(QString::fromStdString(folder));
        // The remembered folder may have been removed since, or may not be absolute; it is used
        // only if it is an existing directory. Otherwise the documents folder is the start.
        if (!folder.empty() && fi.isAbsolute() && fi.isDir()) return folder;
    }
    return documentsDirectory();
}

namespace {

// The extension a name without one gets when the dialog ended on filter
// `index`: that filter's own, else the request's default (none without a
// default, as a dialog without one leaves names as typed).
std::string extensionFor(const FileDialogRequest& r, int index) {
    if (r.defaultExt.empty()) return {};
    const std::string own = filterExtension(r.filter, index);
    return own.empty() ? r.defaultExt : own;
}

// A choice the request does not take: a read-only file when it asks for
// none. The user is told; the dialog stays open.
bool refused(const FileDialogRequest& r, const std::string& path) {
    if (!r.noReadOnlyReturn || !readOnlyFile(path)) return false;
    // This goes through the same box function, so under a script the notice needs a message answer
    // of its own, queued between the refused file and the next one. The box's result does not
    // matter: the file is refused either way.
    showBox(nullptr, 0, path + "\nThe file is read-only.\nChoose another name.", {}, mb::Ok | mb::IconExclamation);
    return true;
}

// A file dialog that refuses what the request does not take before it
// closes (and before it asks to replace a file).
class RequestDialog : public QFileDialog {
public:
    RequestDialog(const FileDialogRequest& r, const QString& title) : QFileDialog(nullptr, title), r_(r) {}
    void accept() override {
        const QStringList files = selectedFiles();
        // Returning without calling the base class is what keeps the dialog open.
        if (!files.isEmpty() && refused(r_, files.front().toStdString())) return;
        QFileDialog::accept();
    }

private:
    // A reference, so the request must outlive the dialog; the caller declares its copy first.
    const FileDialogRequest& r_;
};

// The columns after the name (size, type, date) as wide as what they show,
// the name column with room for a name of some length and whatever else
// the view has, and the dialog (within the screen) wide enough for all of
// them: at its opening, once the folder is read and when it changes.
void fitColumns(QFileDialog& dlg) {
    auto* view = dlg.findChild<QTreeView*>("treeView");
    auto* model = dlg.findChild<QFileSystemModel*>();
    // Both are found only when Qt's own widgets make up the dialog; without them there are no
    // columns to fit.
    if (!view || !model) return;
    const auto fit = [&dlg, view] {
        QHeaderView* header = view->header();
        int others = 0;
        for (int c = 1; c < header->count(); ++c) {
            if (header->isSectionHidden(c)) continue;
            view->resizeColumnToContents(c);
            others += header->sectionSize(c);
        }
        const int nameRoom = view->fontMetrics().horizontalAdvance(QString(32, 'x'));
        const int room = view->viewport()->width();
        // With 256 pixels of name room, other columns of 300 and a view of 400, the name column
        // gets 256, as only 100 are left. That is 156 too few, so the dialog is to grow by 156. In
        // a view of 700 the name column takes the remaining 400 and the dialog keeps its size.
        header->resizeSection(0, std::max(nameRoom, room - others));
        const int missing = nameRoom + others - room;
        if (missing <= 0) return;
        const QScreen* screen = dlg.screen();
        const Rect frame = detail::frameMarginsOf(&dlg);
        const int most = screen ? screen->availableGeometry().width() - 2 * (frame.left + frame.right)
                                : dlg.width() + missing;
        // The outer max means the dialog is never made narrower here, even if it is already wider
        // than the screen limit. Once the width stops changing, no further resize event comes from
        // this call, which ends the cycle of fitting and resizing.
        dlg.resize(std::max(dlg.width(), std::min(dlg.width() + missing, most)), dlg.height());
    };
    // Once the dialog is shown and laid out, and again as the view's width
    // follows the dialog's.
    QTimer::singleShot(0, &dlg, fit);
    QObject::connect(model, &QFileSystemModel::directoryLoaded, &dlg, [fit](const QString&) { fit(); });
    QObject::connect(model, &QFileSystemModel::layoutChanged, &dlg, [fit] { fit(); });
    struct ResizeWatch : QObject {
        std::function<void()> fit;
        bool eventFilter(QObject*, QEvent* e) override {
            // The fit is put off to the next turn of the loop, since it may resize the dialog
            // whose resize is being handled. The timer is bound to this object, so it does not
            // fire after the view is gone.
            if (e->type() == QEvent::Resize) QTimer::singleShot(0, this, fit);
            return false;
        }
    };
    auto* watch = new ResizeWatch;
    // The viewport owns the watcher, so the two are deleted together.
    watch->setParent(view->viewport());
    watch->fit = fit;
    view->viewport()->installEventFilter(watch);
}

std::optional<FileDialogChoice> showFileDialog(const FileDialogRequest& request) {
    // A dialog starts in the folder it names, else where the user worked
    // last; a name given relative to that folder is made absolute at once.
    FileDialogRequest r = request;
    if (r.initialDir.empty()) r.initialDir = fileDialogStartFolder();
    if (gScriptImpl) {
        // Each answer is the user's choice in the open dialog, until one is
        // taken or the dialog is cancelled.
        for (;;) {
            ModalScript::Asked a{ModalScript::Kind::FileDialog, 0, r.title, 0, r, 0};
            gScriptImpl->asked.push_back(a);
            auto answer = takeAnswer(ModalScript::Kind::FileDialog, r.open ? "open" : "save");
            if (!answer || !answer->path) return std::nullopt;
            // An answer without a filter index keeps the one the request started with.
            const int index = answer->filterIndex > 0 ? answer->filterIndex : r.filterIndex;
            FileDialogChoice choice{withDefaultExt(absolutePath(*answer->path, r.initialDir), extensionFor(r, index)),
                                    index};
            if (!refused(r, choice.path)) return choice;
        }
    }
    ensureGuiApplication();
    RequestDialog dlg(r, QString::fromStdString(r.title.empty() ? (r.open ? "Open" : "Save As") : r.title));
    dlg.setAcceptMode(r.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // Only an open dialog whose file must exist limits the choice to existing files; otherwise a
    // new name may be typed.
    dlg.setFileMode(r.open && r.fileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dlg.setOption(QFileDialog::DontConfirmOverwrite, !r.overwritePrompt);
    // The desktop's own dialog would close before a refusal: ours stays open.
    if (r.noReadOnlyReturn) dlg.setOption(QFileDialog::DontUseNativeDialog);
    const QStringList filters = qtFilters(r.filter);
    auto indexOf = [&filters](const QString& f) { return int(filters.indexOf(f)) + 1; };   // 0: none
    if (!filters.isEmpty()) {
        dlg.setNameFilters(filters);
        // Request indexes count from 1, so 2 selects filters[1]. An index outside the list leaves
        // the dialog's own first choice.
        if (r.filterIndex >= 1 && r.filterIndex <= filters.size()) dlg.selectNameFilter(filters[r.filterIndex - 1]);
    }
    // The suffix follows the chosen filter, so that the overwrite prompt
    // asks about the file that will be written.
    auto suffixFor = [&](int index) { dlg.setDefaultSuffix(QString::fromStdString(extensionFor(r, index))); };
    suffixFor(filters.isEmpty() ? r.filterIndex : indexOf(dlg.selectedNameFilter()));
    QObject::connect(&dlg, &QFileDialog::filterSelected, &dlg, [&](const QString& f) { suffixFor(indexOf(f)); });
    dlg.setDirectory(QString::fromStdString(r.initialDir));
    if (!r.initialName.empty()) dlg.selectFile(QString::fromStdString(r.initialName));
    fitColumns(dlg);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return std::nullopt;
    const int chosen = indexOf(dlg.selectedNameFilter());
    // If the selected filter is not in the list, as when the request has none, the request's own
    // index is returned.
    const int index = chosen > 0 ? chosen : r.filterIndex;
    const std::string path = absolutePath(dlg.selectedFiles().front().toStdString(), r.initialDir);
    // The dialog may have added the suffix already; this adds one only to a name that still has
    // none.
    return FileDialogChoice{withDefaultExt(path, extensionFor(r, index)), index};
}

} // namespace

// ---------------------------------------------------------------- services

namespace {

// The layer as the services of code without a display.
class QtUiServices final : public UiServices {
public:
    ~QtUiServices() override {
        // Unregisters only if this object is still the installed one, so that no pointer to it
        // stays behind at program end and a service installed by others is left alone.
        if (uiServices() == this) installUiServices(nullptr);
    }
    int messageBox(int stringId, std::string_view text, u32 flags) override {
        return showBox(nullptr, stringId, text, {}, flags);
    }
    std::optional<FileDialogChoice> fileDialog(const FileDialogRequest& request) override {
        return showFileDialog(request);
    }
    bool setClipboardText(const std::string& text) override {
        ensureGuiApplication();
        QClipboard* c = QGuiApplication::clipboard();
        if (!c) return false;
        c->setText(QString::fromStdString(text));
        return true;
    }
    std::string clipboardText() override {
        ensureGuiApplication();
        QClipboard* c = QGuiApplication::clipboard();
        return c ? c->text().toStdString() : std::string();
    }
    void setWaitCursor(bool on) override {
        ensureGuiApplication();
        // Qt keeps override cursors on a stack, so each call with true needs a matching call with
        // false before the normal cursor returns.
        if (on) QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        else QGuiApplication::restoreOverrideCursor();
    }
    void quitRequested() override { detail::wake(); }
};

// Must stay above the constant below: within one source file globals are initialized in order, so
// the object is constructed before it is registered.
QtUiServices gQtServices;

// Installed when the program starts, so that a message box before the first
// window is answered by this layer too.
[[maybe_unused]] const bool gInstalledAtStart = (detail::installQtUiServices(), true);

} // namespace

void detail::installQtUiServices() {
    // May be called repeatedly. If another service is installed at that time, it is replaced.
    if (uiServices() != &gQtServices) installUiServices(&gQtServices);
}

} // namespace plat
