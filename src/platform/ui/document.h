#pragma once
// Documents and views: a document holds data and its views; a view is a
// window that shows (part of) a document. Document templates make a
// document, its frame and its view together; the second field of a
// template's document string is the name templates are found by.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/system/paths.h"
#include "platform/ui/frame.h"
#include "platform/ui/window.h"

namespace plat {

class Document;
class DocTemplate;

class View : public Window {
public:
    View();
    ~View() override;

    Document* document() const;
    FrameWindow* parentFrame() const;

    virtual void onDraw(Dc& dc) {}
    // From Document::updateAllViews: the default repaints the whole view.
    virtual void onUpdate(View* sender, LParam hint, void* hintObject);
    virtual void onInitialUpdate();
    virtual void onActivateView(bool activate, View* activated, View* deactivated) {}
    // What this view shows, in the program's own numbering (0: not said): a
    // document tells its windows apart by it without knowing their classes.
    virtual int viewKind() const { return 0; }

    // Its own table, then its document's.
    bool routeCommand(u32 id, CmdUI* ui) override;

protected:
    void onPaint(Dc& dc) override { onDraw(dc); }
    void onDestroy() override;

private:
    Document* document_ = nullptr;
    friend class Document;
};

class Document : public CommandTarget {
public:
    Document();
    ~Document() override;

    virtual bool onNewDocument();
    virtual bool onOpenDocument(const std::string& path);
    virtual bool onSaveDocument(const std::string& path);
    virtual void onCloseDocument();
    virtual void deleteContents() {}
    // Asks whether to save a modified document; false cancels the close.
    virtual bool saveModified();
    // Views were added or removed; the default closes a document that lost its last view.
    virtual void onChangedViewList();

    void addView(View* view);
    void removeView(View* view);
    const std::vector<View*>& views() const;
    void updateAllViews(View* sender, LParam hint = 0, void* hintObject = nullptr);

    const std::string& pathName() const;
    // Made absolute against the current folder; notes which file the path
    // names now. Also adds the path to the recent-file list when `addToRecent`.
    virtual void setPathName(const std::string& path, bool addToRecent = true);
    // Whether `path` names the file this document was opened on or saved
    // to: the same file (device and inode), whatever its name is now; by
    // the name alone while the document's file did not exist when named.
    bool isOnFile(const std::string& path) const;
    // Whether writing `path` would write over a file this document is on or
    // still reads: its own file (isOnFile) by default; documents that keep
    // other files open add those.
    virtual bool usesFile(const std::string& path) const { return isOnFile(path); }
    const std::string& title() const;
    virtual void setTitle(const std::string& title);
    // Numbers the document's MDI windows when it has more than one
    // ("plate.arz:1", "plate.arz:2"), and names each anew.
    void updateFrameCounts();
    bool isModified() const;
    void setModifiedFlag(bool modified = true);
    DocTemplate* docTemplate() const;
    void setAutoDelete(bool on);

    // Save to `path`; an empty path asks for one with the template's filter.
    bool doSave(const std::string& path, bool replace = true);
    bool doFileSave();

private:
    std::vector<View*> views_;
    std::string path_;
    std::optional<FileIdentity> file_;
    std::string title_;
    bool modified_ = false;
    bool autoDelete_ = true;
    bool closing_ = false;
    DocTemplate* template_ = nullptr;
    friend class DocTemplate;
};

// Whether `path` names, by whatever name, a file an open document other than
// `except` is on or reads (Document::usesFile): writing it would destroy
// that document's data under it.
bool isFileOfOpenDocument(const std::string& path, const Document* except = nullptr);
// The same check where a file is about to be written: true, after telling
// the user that the file cannot be overwritten (the program's message
// 6051), when `path` is such a file; the file is then left as it is.
bool refuseFileOfOpenDocument(const std::string& path, const Document* except = nullptr);

class DocTemplate {
public:
    enum DocStringIndex { WindowTitle = 0, DocName, FileNewName, FilterName, FilterExt, RegFileTypeId, RegFileTypeName };
    using DocFactory = std::function<std::unique_ptr<Document>()>;
    using FrameFactory = std::function<FrameWindow*()>;   // new frame, not yet created (self-owning)
    using ViewFactory = std::function<View*()>;           // new view, not yet created (self-owning)

    DocTemplate(int resourceId, std::string docString, DocFactory doc, FrameFactory frame, ViewFactory view);
    virtual ~DocTemplate();

    int resourceId() const { return resourceId_; }
    std::string docString(DocStringIndex index) const;

    Document* createNewDocument();
    // A frame for `doc` with its view; MDI children go into the application's main MDI frame.
    FrameWindow* createNewFrame(Document* doc, FrameWindow* other = nullptr);
    void initialUpdateFrame(FrameWindow* frame, Document* doc, bool makeVisible = true);
    // Nothing: a new document; a path: that file. Null when it fails.
    virtual Document* openDocumentFile(const std::optional<std::string>& path, bool makeVisible = true);

    std::vector<Document*> documents() const;
    void closeAllDocuments();
    const ViewFactory& viewFactory() const { return view_; }

    // Deletes a document this template owns.
    void removeDocument(Document* doc);

private:
    int resourceId_;
    std::string docString_;
    DocFactory doc_;
    FrameFactory frame_;
    ViewFactory view_;
    std::vector<std::unique_ptr<Document>> docs_;
    int untitled_ = 0;
};

// The list of recently used files (9 by default), kept in the per-user
// settings, section "Recent File List", values "File1".. .
class RecentFileList {
public:
    explicit RecentFileList(int size = 9);
    int size() const { return size_; }
    int count() const { return int(files_.size()); }
    const std::string& operator[](int i) const { return files_.at(std::size_t(i)); }
    void add(const std::string& path);
    void remove(int index);
    void load();
    void save() const;

private:
    int size_;
    std::vector<std::string> files_;
};

} // namespace plat
