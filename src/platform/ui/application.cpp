#include "platform/ui/application.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>

#include <algorithm>
#include <map>
#include <unistd.h>

#include "platform/base/text.h"
#include "platform/system/clock.h"
#include "platform/system/settings.h"
#include "platform/ui/command_ids.h"
#include "platform/ui/frame.h"
#include "platform/ui/modal.h"
#include "platform/ui/window_p.h"

namespace plat {

namespace {
Application* gApp = nullptr;
}

struct Application::Impl {
    Window* mainWindow = nullptr;
    std::vector<std::unique_ptr<DocTemplate>> templates;
    RecentFileList recent{9};
    std::map<int, std::function<void()>> updateClients;
    int nextToken = 1;
};

Application::Application() : d_(std::make_unique<Impl>()) {
    gApp = this;
    ensureGuiApplication();
    clearQuit();
    detail::setIdleHook([this](long count) { return onIdle(count); });
    onCommand(cmd::FileNew, [this] { onFileNew(); });
    onCommand(cmd::FileOpen, [this] { onFileOpen(); });
    onCommand(cmd::AppExit, [this] { onAppExit(); });
    onCommandRange(cmd::FileMruFirst, cmd::FileMruLast, [this](u32 id) {
        const int i = int(id - cmd::FileMruFirst);
        if (i >= d_->recent.count()) return;
        const std::string path = d_->recent[i];
        if (!openDocumentFile(path)) d_->recent.remove(i);
    });
    onUpdateUiRange(cmd::FileMruFirst, cmd::FileMruLast,
                  [this](CmdUI& ui) { ui.enable(int(ui.id() - cmd::FileMruFirst) < d_->recent.count()); });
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

Document* Application::openDocumentFile(const std::string& path) {
    // A document already open on the path is activated instead.
    for (const auto& t : d_->templates)
        for (Document* doc : t->documents())
            if (doc->pathName() == path) {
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
}

void Application::loadStdProfileSettings(int recentCount) {
    d_->recent = RecentFileList(recentCount);
    d_->recent.load();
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

bool Application::routeCommand(u32 id, CmdUI* ui) { return handleOwnCommand(id, ui); }

void Application::onFileNew() {
    if (d_->templates.empty()) return;
    d_->templates.front()->openDocumentFile(std::nullopt);
}

void Application::onFileOpen() {
    FileDialogRequest r;
    r.open = true;
    for (const auto& t : d_->templates) {
        const std::string ext = t->docString(DocTemplate::FilterExt);
        if (!ext.empty()) r.filter += t->docString(DocTemplate::FilterName) + "|*" + ext + "|";
    }
    r.filter += "All Files (*.*)|*.*||";
    if (auto path = fileDialog(r)) openDocumentFile(*path);
}

void Application::onAppExit() {
    if (d_->mainWindow) d_->mainWindow->send(msg::Close);
    else requestQuit(0);
}

} // namespace plat
