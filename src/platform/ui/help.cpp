#include "platform/ui/help.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/base/resources.h"
#include "platform/base/ui_services.h"
#include "platform/system/paths.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog.h"
#include "platform/ui/frame.h"
#include "platform/ui/guard.h"
#include "platform/ui/help_p.h"
#include "platform/ui/propsheet.h"
#include "platform/ui/window_p.h"
#include "platform/ui/loop.h"
#include "platform/ui/placement_p.h"

namespace plat {
namespace {

constexpr const char* kHelpContextProperty = "tavHelpContext";

std::string& helpPath() {
    static std::string path;
    return path;
}

// The guide with its sections as the Markdown headings give them; the
// toolkit resolves the pictures against the guide's own folder.
class HelpWindow : public QWidget {
public:
    static constexpr int kWidth = 820, kHeight = 680;

    HelpWindow() : QWidget(nullptr, Qt::Window) {
        const Application* app = Application::instance();
        setWindowTitle(QString::fromStdString((app ? app->appName() : std::string("tav")) + " Help"));
        auto* layout = new QVBoxLayout(this);
        auto* buttons = new QHBoxLayout;
        auto* contents = new QPushButton("&Contents", this);
        browser_ = new QTextBrowser(this);
        browser_->setOpenExternalLinks(true);
        buttons->addWidget(contents);
        buttons->addStretch(1);
        layout->addLayout(buttons);
        layout->addWidget(browser_, 1);
        connect(contents, &QPushButton::clicked, this, [this] { showSection({}); });
        // The guide is always longer than the window: a scroll bar that
        // came and went would change the room the pictures are fitted to.
        browser_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        browser_->viewport()->installEventFilter(this);
        resize(kWidth, kHeight);
    }

    bool load(const std::string& path) {
        if (path == loaded_) return true;
        const QFileInfo file(QString::fromStdString(path));
        if (!file.isFile() || !file.isReadable()) return false;
        browser_->setSource(QUrl::fromLocalFile(file.absoluteFilePath()), QTextDocument::MarkdownResource);
        if (browser_->document()->isEmpty()) return false;
        loaded_ = path;
        fitPictures();
        return true;
    }

    // Scrolls the heading `title` to the top; the start when there is none.
    void showSection(const std::string& title) {
        ensurePolished();
        browser_->document()->setTextWidth(browser_->viewport()->width());
        const QTextBlock heading = findHeading(title);
        section_ = heading.isValid() ? title : std::string();
        QTextCursor at(browser_->document());
        if (heading.isValid()) at.setPosition(heading.position());
        browser_->setTextCursor(at);
        const QRectF box = browser_->document()->documentLayout()->blockBoundingRect(heading);
        browser_->verticalScrollBar()->setValue(heading.isValid() ? int(box.top()) : 0);
    }

    const std::string& section() const { return section_; }
    QTextBrowser* browser() const { return browser_; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == browser_->viewport() && e->type() == QEvent::Resize) fitPictures();
        return QWidget::eventFilter(o, e);
    }

private:
    // The size a picture of the guide has in its file; empty when unknown.
    QSize naturalSize(const QTextImageFormat& picture) const {
        const QVariant data = browser_->document()->resource(QTextDocument::ImageResource, QUrl(picture.name()));
        if (data.typeId() == QMetaType::QImage) return data.value<QImage>().size();
        if (data.typeId() == QMetaType::QPixmap) return data.value<QPixmap>().size();
        if (data.typeId() == QMetaType::QByteArray) return QImage::fromData(data.toByteArray()).size();
        return {};
    }

    // Pictures wider than the window are shown at its width, the others
    // at their own: the guide is read without scrolling sideways.
    void fitPictures() {
        QTextDocument* doc = browser_->document();
        const qreal room = browser_->viewport()->width() - 2 * doc->documentMargin();
        if (room <= 0) return;
        struct Fit {
            int position, length;
            QTextImageFormat format;
        };
        std::vector<Fit> fits;
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
            const qreal width = room - b.blockFormat().leftMargin() - b.blockFormat().rightMargin();
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                const QTextFragment f = it.fragment();
                if (!f.charFormat().isImageFormat()) continue;
                QTextImageFormat picture = f.charFormat().toImageFormat();
                const QSize natural = naturalSize(picture);
                if (natural.isEmpty()) continue;
                const qreal shown = std::min<qreal>(natural.width(), width);
                if (picture.width() == shown) continue;
                picture.setWidth(shown);
                picture.setHeight(natural.height() * shown / natural.width());
                fits.push_back({f.position(), f.length(), picture});
            }
        }
        for (const Fit& fit : fits) {
            QTextCursor at(doc);
            at.setPosition(fit.position);
            at.setPosition(fit.position + fit.length, QTextCursor::KeepAnchor);
            at.setCharFormat(fit.format);
        }
    }

    QTextBlock findHeading(const std::string& title) const {
        if (title.empty()) return {};
        const QString wanted = QString::fromStdString(title);
        for (QTextBlock b = browser_->document()->begin(); b.isValid(); b = b.next())
            if (b.blockFormat().headingLevel() > 0 && b.text().trimmed() == wanted) return b;
        return {};
    }

    QTextBrowser* browser_ = nullptr;
    std::string loaded_;
    std::string section_;
};

// The help window opens over the main window, leaving some of the screen
// free beside it; later it stays where the user puts it.
void placeOverMainWindow(HelpWindow& w) {
    const Rect desk = desktopWorkArea();
    if (!desk.isEmpty())
        w.resize(std::min(HelpWindow::kWidth, desk.width() * 3 / 4), std::min(HelpWindow::kHeight, desk.height() * 3 / 4));
    const Point at = detail::centredFrameIn(detail::centringArea(nullptr), {w.width(), w.height()});
    w.move(at.x, at.y);
}

QPointer<HelpWindow>& helpWindow() {
    static QPointer<HelpWindow> window;
    return window;
}

u32 ownHelpContext(const QWidget* w) {
    const QVariant v = w->property(kHelpContextProperty);
    return v.isValid() ? v.toUInt() : 0;
}

u32 helpContextOfWidget(const QWidget* w) {
    for (; w; w = w->parentWidget())
        if (const u32 context = ownHelpContext(w)) return context;
    return 0;
}

bool isCommandWithoutSection(u32 context) {
    return context != 0 && context < hid::Resource && !res::helpSection(context);
}

// What context help gives for a click on `w`: its command's section, or,
// for a command that the guide tells about with each window that offers it,
// the window's.
u32 clickedHelpContext(const QWidget* w) {
    u32 context = 0;
    for (; w; w = w->parentWidget()) {
        const u32 own = ownHelpContext(w);
        if (own == 0) continue;
        if (context == 0) context = own;
        if (!isCommandWithoutSection(own)) return own;
    }
    return context;
}

bool inMenu(const QObject* o) {
    for (; o; o = o->parent())
        if (qobject_cast<const QMenu*>(o) || qobject_cast<const QMenuBar*>(o)) return true;
    return false;
}

// While context help is asked for: the pointer shows the question mark and
// the next click names the window or button it hits. Menus stay usable; the
// command chosen there gives its help instead of running.
class ContextHelpFilter : public QObject {
public:
    explicit ContextHelpFilter(FrameWindow& frame) : frame_(&frame) {}

    bool eventFilter(QObject* o, QEvent* e) override {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            // A click reaches the toolkit's window first and then the widget
            // under the pointer: only the widget tells what was clicked.
            auto* widget = qobject_cast<QWidget*>(o);
            if (!widget || inMenu(o)) return false;
            const auto* me = static_cast<QMouseEvent*>(e);
            const u32 context = clickedHelpContext(widget);
            const bool ask = me->button() == Qt::LeftButton;
            finish(ask, context);
            return true;
        }
        case QEvent::MouseButtonRelease:
            return disabledMenuCommandClicked(o, *static_cast<QMouseEvent*>(e));
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
                finish(false, 0);
                return true;
            }
            return false;
        default:
            return false;
        }
    }

    void finish(bool ask, u32 context) {
        FrameWindow* frame = frame_;
        endContextHelp();   // deletes this filter later
        if (ask && frame) frame->winHelp(context, context ? HelpCommand::Context : HelpCommand::Finder);
    }

    FrameWindow* frame() const { return frame_; }

private:
    // A greyed menu command does not run, but it has its help too: its
    // item holds its command id.
    static bool disabledMenuCommandClicked(QObject* o, const QMouseEvent& e) {
        auto* menu = qobject_cast<QMenu*>(o);
        const QAction* item = menu ? menu->actionAt(e.position().toPoint()) : nullptr;
        if (!item || item->isEnabled() || item->menu() || item->data().toUInt() == 0) return false;
        const u32 command = item->data().toUInt();
        for (int open = 0; open < 8 && QApplication::activePopupWidget(); ++open) QApplication::activePopupWidget()->close();
        contextHelpForCommand(command);
        return true;
    }

    FrameWindow* frame_;
};

QPointer<ContextHelpFilter>& contextFilter() {
    static QPointer<ContextHelpFilter> filter;
    return filter;
}

// What a Help button or F1 asks for: the main frame's winHelp, which maps
// the context first, or, without a main frame, the guide at its section.
void helpForContext(u32 context) {
    const HelpCommand command = context ? HelpCommand::Context : HelpCommand::Finder;
    const Application* app = Application::instance();
    if (auto* main = app ? dynamic_cast<FrameWindow*>(app->mainWindow()) : nullptr) {
        main->winHelp(context, command);
        return;
    }
    const char* section = context ? res::helpSection(context) : nullptr;
    showHelp(section ? section : "");
}

// The help context F1 asks for in the window of `w`, when that window is a
// dialog: a dialog of the layer gives the context of the control with the
// focus or its own, a property sheet its active page's, a dialog of the
// toolkit (print, page set-up, files, messages) the one it was given, else
// none (the guide's start). Nothing for other windows: frames have their
// own F1.
std::optional<u32> dialogHelpContext(QWidget* w) {
    QWidget* top = w ? w->window() : nullptr;
    if (!top) return std::nullopt;
    Window* window = detail::windowOfWidget(top);
    if (auto* sheet = dynamic_cast<PropertySheet*>(window)) {
        const u32 page = sheet->activePage() ? helpContextOf(sheet->activePage()) : 0;
        return page ? page : helpContextOfWidget(top);
    }
    if (dynamic_cast<Dialog*>(window)) return helpContextOfWidget(w);
    if (!window && qobject_cast<QDialog*>(top)) return helpContextOfWidget(w);
    return std::nullopt;
}

// F1 in any dialog or property sheet opens the guide at the dialog's
// section, before the key reaches a control or the program's filter.
class DialogHelpKey : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::ShortcutOverride && e->type() != QEvent::KeyPress) return false;
        const auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() != Qt::Key_F1 || (k->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
        const std::optional<u32> context = dialogHelpContext(qobject_cast<QWidget*>(o));
        if (!context) return false;
        // The check comes first: claimed, the key is no shortcut and comes
        // back as the press, which opens the help.
        if (e->type() == QEvent::ShortcutOverride) {
            e->accept();
            return true;
        }
        runGuarded([c = *context] { helpForContext(c); });
        return true;
    }
};

} // namespace

void setHelpFile(const std::string& path) { helpPath() = path; }

std::string helpFile() {
    if (!helpPath().empty()) return helpPath();
    return joinPath(programDirectory(), "../share/doc/tav/user-guide.md");
}

bool showHelp(const std::string& section) {
    ensureGuiApplication();
    if (!helpWindow()) {
        helpWindow() = new HelpWindow;
        placeOverMainWindow(*helpWindow());
    }
    HelpWindow* w = helpWindow();
    if (!w->load(helpFile())) {
        messageBox("The user guide cannot be read:\n" + helpFile(), mb::Ok | mb::IconExclamation);
        return false;
    }
    w->show();
    // Opened from a modal dialog, the guide belongs to it: the dialog does
    // not block it.
    if (QWindow* own = w->windowHandle()) {
        const QWidget* modal = QApplication::activeModalWidget();
        own->setTransientParent(modal && modal != w ? modal->windowHandle() : nullptr);
    }
    w->raise();
    w->activateWindow();
    w->showSection(section);
    return true;
}

bool isHelpOpen() { return helpWindow() && helpWindow()->isVisible(); }

std::string helpSectionShown() { return helpWindow() ? helpWindow()->section() : std::string(); }

void closeHelp() {
    if (helpWindow()) delete helpWindow().data();
}

void setHelpContext(Window& window, u32 helpId) { detail::setWidgetHelpContext(window.widget(), helpId); }

u32 helpContextOf(const Window* window) { return window ? helpContextOfWidget(window->widget()) : 0; }

void helpFor(const Window& window) { helpForContext(helpContextOf(&window)); }

void beginContextHelp(FrameWindow& frame) {
    ensureGuiApplication();
    if (contextFilter()) return;
    contextFilter() = new ContextHelpFilter(frame);
    qApp->installEventFilter(contextFilter());
    QApplication::setOverrideCursor(Qt::WhatsThisCursor);
}

bool inContextHelp() { return contextFilter() != nullptr; }

void endContextHelp() {
    if (!contextFilter()) return;
    ContextHelpFilter* filter = contextFilter();
    contextFilter() = nullptr;
    qApp->removeEventFilter(filter);
    filter->deleteLater();
    QApplication::restoreOverrideCursor();
}

bool contextHelpForCommand(u32 command) {
    if (!contextFilter()) return false;
    FrameWindow* frame = contextFilter()->frame();
    endContextHelp();
    if (!frame) return true;
    if (isCommandWithoutSection(hid::Command + command)) {
        // The window the command was chosen for tells about it, as F1 does.
        const u32 window = helpContextOf(frame->activeFrame());
        frame->winHelp(window ? window : helpContextOf(frame), HelpCommand::Context);
        return true;
    }
    frame->winHelp(hid::Command + command, HelpCommand::Popup);
    return true;
}

namespace detail {

void installDialogHelpKey() {
    static DialogHelpKey* key = nullptr;
    if (key || !qApp) return;
    key = new DialogHelpKey(qApp);
    qApp->installEventFilter(key);
}

void setWidgetHelpContext(QWidget* widget, u32 helpId) {
    if (widget) widget->setProperty(kHelpContextProperty, helpId);
}

} // namespace detail

} // namespace plat
