#include "platform/ui/application.h"

#include "platform/ui/print.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCoreApplication>
#include <QIcon>

#include <algorithm>
#include <map>
#include <unistd.h>

#include "platform/base/text.h"
#include "platform/system/clock.h"
#include "platform/system/paths.h"
#include "platform/system/settings.h"
#include "platform/ui/command_ids.h"
#include "platform/ui/frame.h"
#include "platform/ui/modal.h"
#include "platform/ui/window_p.h"
#include "platform/base/resources.h"

namespace plat {

namespace {
Application* gApp = nullptr;

bool isMruId(u32 id) { return id >= cmd::FileMruFirst && id <= cmd::FileMruLast; }

// The menu text of recent file `index`: "&1 name" .. "&9 name", "1&0 name",
// then plain numbers; an '&' of the name is shown as such. The name is the
// file's alone when it lies in the folder the program works in (where the
// file dialogs start: the remembered folder), else its path, shortened in
// the middle when long.
std::string mruText(int index, const std::string& path) {
    std::string t = index < 9 ? "&" + std::to_string(index + 1) : index == 9 ? "1&0" : std::to_string(index + 1);
    t += ' ';
    for (char c : recentFileDisplayName(path, fileDialogStartFolder())) {
        if (c == '&') t += '&';
        t += c;
    }
    return t;
}

// An item the list wrote (as opposed to the menu's own placeholder item).
bool isMruText(const std::string& t) {
    if (t.size() >= 3 && t[0] == '&' && t[1] >= '1' && t[1] <= '9' && t[2] == ' ') return true;
    if (t.rfind("1&0 ", 0) == 0) return true;
    return t.size() >= 3 && t[0] >= '1' && t[0] <= '9' && t[1] >= '0' && t[1] <= '9' && t[2] == ' ';
}

// The menu (this one or below) holding the first item of the recent-file range.
Menu* findMruMenu(Menu& m, int& pos) {
    for (int i = 0; i < m.itemCount(); ++i) {
        if (Menu* sub = m.subMenu(i)) {
            if (Menu* found = findMruMenu(*sub, pos)) return found;
        } else if (!m.item(i).separator && isMruId(m.itemId(i))) {
            pos = i;
            return &m;
        }
    }
    return nullptr;
}

} // namespace

struct Application::Impl {
    Window* mainWindow = nullptr;
    std::vector<std::unique_ptr<DocTemplate>> templates;
    RecentFileList recent{9};
    std::string mruPlaceholder = "Recent File";
    std::map<int, std::function<void()>> updateClients;
    int nextToken = 1;
    int programIcon = 0;
};

Application::Application() : d_(std::make_unique<Impl>()) {
    gApp = this;
    ensureGuiApplication();
    clearQuit();
    setProgramIcon(res::programIcon());
    detail::setIdleHook([this](long count) { return onIdle(count); });
    onCommand(cmd::FileNew, [this] { onFileNew(); });
    onCommand(cmd::FileOpen, [this] { onFileOpen(); });
    onCommand(cmd::AppExit, [this] { onAppExit(); });
    onCommand(cmd::FilePrintSetup, [] { pageSetup(); });
    // A recent file opens where File > Open would, and only there.
    const auto openAllowed = [this] { return queryCommand(*this, cmd::FileOpen).enabled(); };
    onCommandRange(cmd::FileMruFirst, cmd::FileMruLast, [this, openAllowed](u32 id) {
        const int i = int(id - cmd::FileMruFirst);
        if (i >= d_->recent.count() || !openAllowed()) return;
        const std::string path = d_->recent[i];
        if (!openDocumentFile(path)) {
            // A file that no longer opens leaves the list.
            for (int k = 0; k < d_->recent.count(); ++k)
                if (d_->recent[k] == path) {
                    d_->recent.remove(k);
                    break;
                }
            d_->recent.save();
            refreshRecentFileMenus();
        }
    });
    onUpdateUiRange(cmd::FileMruFirst, cmd::FileMruLast, [this, openAllowed](CmdUI& ui) {
        ui.enable(int(ui.id() - cmd::FileMruFirst) < d_->recent.count() && openAllowed());
    });
}

Application::~Application() {
    // Windows and documents go before the application.
    d_->templates.clear();
    detail::setIdleHook({});
    if (gApp == this) gApp = nullptr;
}

Application* Application::instance() { return gApp; }

bool Application::onIdle(long count) {
    if (count == 0) updateCommandUi();
    return false;
}

int Application::run() {
    if (!initInstance()) return exitInstance();
    while (!quitRequested()) {
        const bool busy = pumpEvents();
        if (busy || quitRequested()) continue;
        if (Clock::isVirtual()) {
            // Fast mode: jump to the next timer when nothing else is pending.
            pumpFor(Clock::fromMs(1));
        } else {
            QAbstractEventDispatcher* disp = QAbstractEventDispatcher::instance();
            if (disp) disp->processEvents(QEventLoop::WaitForMoreEvents);
            else usleep(1000);
        }
    }
    return exitInstance();
}

void Application::quit(int code) { requestQuit(code); }

Window* Application::mainWindow() const { return d_->mainWindow; }
void Application::setMainWindow(Window* w) { d_->mainWindow = w; }

void Application::updateCommandUi() {
    if (auto* f = dynamic_cast<FrameWindow*>(d_->mainWindow)) f->updateCommandUi();
    const auto clients = d_->updateClients;
    for (const auto& [token, c] : clients)
        if (d_->updateClients.count(token)) c();
}

int Application::addUpdateClient(std::function<void()> client) {
    const int t = d_->nextToken++;
    d_->updateClients[t] = std::move(client);
    return t;
}

void Application::removeUpdateClient(int token) { d_->updateClients.erase(token); }

DocTemplate* Application::addDocTemplate(std::unique_ptr<DocTemplate> t) {
    d_->templates.push_back(std::move(t));
    return d_->templates.back().get();
}

DocTemplate* Application::findDocTemplate(std::string_view docName) const {
    for (const auto& t : d_->templates)
        if (t->docString(DocTemplate::DocName) == docName) return t.get();
    return nullptr;
}

const std::vector<std::unique_ptr<DocTemplate>>& Application::docTemplates() const { return d_->templates; }

Document* Application::openDocumentFile(const std::string& given) {
    // A relative name means the file in the folder it was given in: the
    // current folder, which the program never changes.
    const std::string path = absolutePath(given);
    // A document already open on the file, under whatever spelling of its
    // path, is activated instead: two documents on one file would each
    // overwrite what the other writes. The file is what counts, not its
    // name: a file put in the place of a document's file is another one.
    for (const auto& t : d_->templates)
        for (Document* doc : t->documents())
            if (doc->isOnFile(path)) {
                for (View* v : doc->views())
                    if (auto* c = dynamic_cast<MdiChild*>(v->parentFrame())) c->activate();
                return doc;
            }
    // The template whose filter extension matches, else the first one.
    DocTemplate* pick = nullptr;
    for (const auto& t : d_->templates) {
        const std::string ext = t->docString(DocTemplate::FilterExt);
        if (!ext.empty() && path.size() >= ext.size() &&
            std::equal(ext.rbegin(), ext.rend(), path.rbegin(),
                       [](char a, char b) { return std::tolower(u8(a)) == std::tolower(u8(b)); })) {
            pick = t.get();
            break;
        }
    }
    if (!pick && !d_->templates.empty()) pick = d_->templates.front().get();
    return pick ? pick->openDocumentFile(path) : nullptr;
}

void Application::closeAllDocuments() {
    for (const auto& t : d_->templates) t->closeAllDocuments();
}

RecentFileList& Application::recentFiles() { return d_->recent; }

void Application::addToRecentFileList(const std::string& path) {
    d_->recent.add(path);
    d_->recent.save();
    refreshRecentFileMenus();
}

void Application::loadStdProfileSettings(int recentCount) {
    d_->recent = RecentFileList(recentCount);
    d_->recent.load();
    refreshRecentFileMenus();
}

void Application::updateRecentFileMenu(Menu& menu) {
    int pos = 0;
    Menu* m = findMruMenu(menu, pos);
    if (!m) return;
    if (m->itemId(pos) == cmd::FileMruFirst && !isMruText(m->item(pos).text)) d_->mruPlaceholder = m->item(pos).text;
    // What the range should hold: one entry per file, or the placeholder.
    std::vector<std::pair<u32, std::string>> want;
    const int n = std::min(d_->recent.count(), int(cmd::FileMruLast - cmd::FileMruFirst + 1));
    for (int i = 0; i < n; ++i) want.emplace_back(cmd::FileMruFirst + u32(i), mruText(i, d_->recent[i]));
    if (want.empty()) want.emplace_back(cmd::FileMruFirst, d_->mruPlaceholder);
    bool same = true;
    int have = 0;
    for (int i = 0; i < m->itemCount(); ++i)
        if (!m->subMenu(i) && !m->item(i).separator && isMruId(m->itemId(i))) ++have;
    if (have != int(want.size())) same = false;
    for (std::size_t k = 0; same && k < want.size(); ++k) {
        const int i = pos + int(k);
        same = i < m->itemCount() && m->itemId(i) == want[k].first && m->item(i).text == want[k].second;
    }
    if (same) return;
    for (int i = m->itemCount() - 1; i >= 0; --i)
        if (!m->subMenu(i) && !m->item(i).separator && isMruId(m->itemId(i))) m->removeAt(i);
    for (std::size_t k = 0; k < want.size(); ++k) m->insertItem(pos + int(k), want[k].second, want[k].first);
    if (d_->recent.count() == 0) m->enableItem(cmd::FileMruFirst, false);
}

void Application::refreshRecentFileMenus() {
    // The update pass writes the list into the menu and enables its entries.
    if (auto* f = dynamic_cast<FrameWindow*>(d_->mainWindow))
        if (f->menu()) f->updateCommandUi();
}

int Application::getProfileInt(std::string_view section, std::string_view entry, int defaultValue) const {
    return userSettings().getInt(section, entry, defaultValue);
}

bool Application::writeProfileInt(std::string_view section, std::string_view entry, int value) {
    return userSettings().setInt(section, entry, value);
}

std::string Application::getProfileString(std::string_view section, std::string_view entry,
                                          std::string_view defaultValue) const {
    return userSettings().getString(section, entry, defaultValue);
}

bool Application::writeProfileString(std::string_view section, std::string_view entry, std::string_view value) {
    return userSettings().setString(section, entry, value);
}

std::string Application::appName() const { return loadString(0xE000); }

bool Application::setProgramIcon(int iconId) {
    const QIcon icon = iconFromResources(iconId);
    if (icon.isNull()) return false;
    d_->programIcon = iconId;
    QApplication::setWindowIcon(icon);
    return true;
}

int Application::programIcon() const { return d_->programIcon; }

bool Application::routeCommand(u32 id, CmdUI* ui) { return handleOwnCommand(id, ui); }

void Application::onFileNew() {
    if (d_->templates.empty()) return;
    d_->templates.front()->openDocumentFile(std::nullopt);
}

void Application::onFileOpen() {
    FileDialogRequest r;
    r.open = true;
    // One choice per file type: templates that share a type (and those
    // without a name for theirs) add none of their own.
    std::vector<std::string> types;
    for (const auto& t : d_->templates) {
        const std::string ext = t->docString(DocTemplate::FilterExt);
        const std::string name = t->docString(DocTemplate::FilterName);
        if (ext.empty() || name.empty()) continue;
        const std::string type = name + "|*" + ext + "|";
        if (std::find(types.begin(), types.end(), type) != types.end()) continue;
        types.push_back(type);
        r.filter += type;
    }
    r.filter += "All Files (*.*)|*.*||";
    if (auto path = fileDialog(r)) openDocumentFile(*path);
}

void Application::onAppExit() {
    if (d_->mainWindow) d_->mainWindow->send(msg::Close);
    else requestQuit(0);
}

} // namespace plat
