#pragma once
// The application object: built once before the loop runs, with start-up
// (initInstance) and exit (exitInstance) hooks, idle processing that runs the
// update handlers of menus and bars, the document templates, the recent-file
// list, the per-user profile and the end of the command route.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/command.h"
#include "platform/ui/document.h"
#include "platform/ui/loop.h"

namespace plat {

class Window;
class FrameWindow;
class Menu;

class Application : public CommandTarget {
public:
    Application();
    ~Application() override;

    static Application* instance();

    virtual bool initInstance() { return true; }
    virtual int exitInstance() { return quitCode(); }
    // One idle step; true asks for another (with count + 1). The default
    // runs the update pass of the main window at count 0.
    virtual bool onIdle(long count);

    // initInstance, the loop until a quit, exitInstance.
    int run();
    void quit(int code = 0);

    Window* mainWindow() const;
    void setMainWindow(Window* window);
    // One update pass over the main window's menus and every registered
    // update client (bars), at once.
    void updateCommandUi();
    // Bars register here to take part in the update pass; returns a token
    // for removeUpdateClient.
    int addUpdateClient(std::function<void()> client);
    void removeUpdateClient(int token);

    // Document templates (owned).
    DocTemplate* addDocTemplate(std::unique_ptr<DocTemplate> t);
    DocTemplate* findDocTemplate(std::string_view docName) const;
    const std::vector<std::unique_ptr<DocTemplate>>& docTemplates() const;
    Document* openDocumentFile(const std::string& path);
    void closeAllDocuments();

    RecentFileList& recentFiles();
    // Adds the path (newest first) and writes the list into the menus at once.
    void addToRecentFileList(const std::string& path);
    void loadStdProfileSettings(int recentCount = 9);
    // Writes the recent-file list into `menu`: the items of the recent-file
    // command range (a placeholder item with cmd::FileMruFirst in the File
    // popup) become "&1 path" .. "&9 path"; with an empty list the
    // placeholder stands there, disabled. Choosing an entry opens the file
    // through openDocumentFile; one that fails to open leaves the list.
    // Frames call it in their update pass.
    void updateRecentFileMenu(Menu& menu);

    // The per-user profile.
    int getProfileInt(std::string_view section, std::string_view entry, int defaultValue) const;
    bool writeProfileInt(std::string_view section, std::string_view entry, int value);
    std::string getProfileString(std::string_view section, std::string_view entry, std::string_view defaultValue) const;
    bool writeProfileString(std::string_view section, std::string_view entry, std::string_view value);

    // The application title (string 0xE000).
    std::string appName() const;
    // The icon every window shows that has none of its own (the resources'
    // program icon from the start); false when the resources lack `iconId`.
    bool setProgramIcon(int iconId);
    int programIcon() const;

    bool routeCommand(u32 id, CmdUI* ui) override;

protected:
    virtual void onFileNew();
    virtual void onFileOpen();
    virtual void onAppExit();

private:
    void refreshRecentFileMenus();
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace plat
