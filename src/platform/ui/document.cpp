/*
 * Links documents, the views that show them and the frames around those views, and lets a template
 * create, load and delete them as one set. A template owns its documents through docs_, while
 * documents and views hold plain pointers to each other that addView and removeView keep in step.
 * Closing works through the windows: destroyed views leave their document, and a document that is
 * left without views, or is told to close, has its template delete it. A document pointer may
 * therefore be dead after removeView, onCloseDocument or a frame's destroy. The recent-file list
 * takes the paths given to documents and keeps them in the user settings.
 */
#include "platform/ui/document.h"

#include "platform/ui/command_ids.h"

#include <algorithm>

#include "platform/base/text.h"
#include "platform/system/settings.h"
#include "platform/ui/application.h"
#include "platform/ui/modal.h"

namespace plat {

// ---------------------------------------------------------------- View

View::View() { setAutoDelete(true); }

View::~View() {
    // Covers a view deleted without passing through onDestroy; after onDestroy, document_ is
    // already null and nothing happens twice.
    if (document_) document_->removeView(this);
}

Document* View::document() const { return document_; }

FrameWindow* View::parentFrame() const {
    // The nearest frame wins, so a view inside an MDI child gets the child and not the main frame
    // around it.
    for (Window* w = parent(); w; w = w->parent())
        if (auto* f = dynamic_cast<FrameWindow*>(w)) return f;
    return nullptr;
}

void View::onUpdate(View*, LParam, void*) { invalidate(true); }
void View::onInitialUpdate() { onUpdate(nullptr, 0, nullptr); }

bool View::routeCommand(u32 id, CmdUI* ui) {
    if (handleOwnCommand(id, ui)) return true;
    return document_ && document_->routeCommand(id, ui);
}

void View::onDestroy() {
    // The frame must not keep pointing at a view that is going away. This comes before removeView,
    // which can close and delete the document if this was its last view.
    if (FrameWindow* f = parentFrame())
        if (f->activeView() == this) f->setActiveView(nullptr);
    if (document_) document_->removeView(this);
}

// ---------------------------------------------------------------- Document

Document::Document() {
    // File > Close: after asking to save changes, every window of the
    // document is closed as by its close box (a window may refuse, or do
    // something else instead); the document goes with its last view.
    onCommand(cmd::FileClose, [this] {
        // False means the user cancelled or the save did not succeed, and then no window is asked
        // to close.
        if (!saveModified()) return;
        std::vector<FrameWindow*> frames;
        for (View* v : views_)
            if (FrameWindow* f = v->parentFrame(); f && std::find(frames.begin(), frames.end(), f) == frames.end())
                frames.push_back(f);
        // Posted, so that this handler returns before the windows close; the last of them can
        // delete the document the handler belongs to.
        for (FrameWindow* f : frames) f->post(msg::Close);
    });
}
Document::~Document() {
    // Views may outlive the document; with the pointer cleared, their own teardown does not call
    // removeView on a dead object.
    for (View* v : views_) v->document_ = nullptr;
}

// With path_ empty, the next doFileSave asks for a file name. The title stays, because
// openDocumentFile sets it just before calling this.
bool Document::onNewDocument() {
    deleteContents();
    path_.clear();
    file_.reset();
    modified_ = false;
    return true;
}

bool Document::onOpenDocument(const std::string&) {
    deleteContents();
    modified_ = false;
    return true;
}

// Only clears the flag; doSave records the new path once this has returned true.
bool Document::onSaveDocument(const std::string&) {
    modified_ = false;
    return true;
}

void Document::onCloseDocument() {
    // Destroying the frames below empties the view list, and onChangedViewList would start a
    // second close without this flag.
    if (closing_) return;
    closing_ = true;
    // Close the frames of every view; the views leave the list as they go.
    std::vector<FrameWindow*> frames;
    // Frames are collected first because destroying one changes views_; a frame holding several
    // views is listed once.
    for (View* v : views_) {
        FrameWindow* f = v->parentFrame();
        if (f && std::find(frames.begin(), frames.end(), f) == frames.end()) frames.push_back(f);
    }
    for (FrameWindow* f : frames) f->destroy();
    deleteContents();
    // With autoDelete_ off, the emptied document stays with its template. Otherwise the object is
    // gone after this call, so no member may be used below it.
    if (autoDelete_ && template_) template_->removeDocument(this);   // deletes this
}

// Returns whether the caller may go on. Yes passes on the result of the save, so cancelling the
// file dialog also stops the close; No goes on with modified_ still set.
bool Document::saveModified() {
    if (!modified_) return true;
    const std::string name = title_.empty() ? path_ : title_;
    const int r = messageBox(formatMessage("Save changes to %1?", {name}), mb::YesNoCancel | mb::IconExclamation);
    if (r == id::Cancel) return false;
    if (r == id::Yes) return doFileSave();
    return true;
}

void Document::onChangedViewList() {
    // autoDelete_ is off while a template builds the frame, when having no views is normal, and
    // closing_ is set when a close is already under way.
    if (views_.empty() && autoDelete_ && !closing_) onCloseDocument();
}

void Document::addView(View* v) {
    if (!v || std::find(views_.begin(), views_.end(), v) != views_.end()) return;
    // A view belongs to one document at a time. Leaving the old one can close that document if
    // this was its last view.
    if (v->document_ && v->document_ != this) v->document_->removeView(v);
    views_.push_back(v);
    v->document_ = this;
    updateFrameCounts();
    onChangedViewList();
}

void Document::removeView(View* v) {
    const auto it = std::find(views_.begin(), views_.end(), v);
    if (it == views_.end()) return;
    views_.erase(it);
    // Cleared before the calls below, since the last of them can delete this document and the view
    // would keep a dangling pointer.
    v->document_ = nullptr;
    updateFrameCounts();
    onChangedViewList();
}

const std::vector<View*>& Document::views() const { return views_; }

void Document::updateAllViews(View* sender, LParam hint, void* hintObject) {
    // An update may add or remove views, so the loop runs over a copy and looks each view up in
    // the live list before calling it.
    const std::vector<View*> list = views_;
    for (View* v : list)
        if (v != sender && std::find(views_.begin(), views_.end(), v) != views_.end()) v->onUpdate(sender, hint, hintObject);
}

const std::string& Document::pathName() const { return path_; }

void Document::setPathName(const std::string& given, bool addToRecent) {
    const std::string path = absolutePath(given);
    path_ = path;
    file_ = fileIdentity(path);
    // Either kind of slash ends the folder part: "/data/plate.arz" gives the title "plate.arz",
    // and a path without a slash is used whole.
    const auto slash = path.find_last_of("/\\");
    setTitle(slash == std::string::npos ? path : path.substr(slash + 1));
    if (addToRecent)
        if (Application* app = Application::instance()) app->addToRecentFileList(path);
}

bool Document::isOnFile(const std::string& path) const {
    if (path_.empty() || path.empty()) return false;
    // A path that has no identity never matches here, because file_ is known to hold one.
    if (file_) return fileIdentity(path) == file_;
    return sameFile(path_, path);
}

bool isFileOfOpenDocument(const std::string& path, const Document* except) {
    // Searches the documents of every template the application lists; `except` lets a document
    // write over its own file.
    const Application* app = Application::instance();
    if (!app || path.empty()) return false;
    for (const auto& t : app->docTemplates())
        for (const Document* doc : t->documents())
            if (doc != except && doc->usesFile(path)) return true;
    return false;
}

bool refuseFileOfOpenDocument(const std::string& path, const Document* except) {
    constexpr int kCannotOverwrite = 6051;   // "File cannot be overwritten. ..."
    if (!isFileOfOpenDocument(path, except)) return false;
    messageBoxId(kCannotOverwrite, mb::Ok | mb::IconStop);
    return true;
}

const std::string& Document::title() const { return title_; }

void Document::setTitle(const std::string& title) {
    title_ = title;
    for (View* v : views_)
        if (FrameWindow* f = v->parentFrame()) {
            // An MDI child composes its own caption, which can carry the window number; any other
            // frame shows the bare title.
            auto* child = dynamic_cast<MdiChild*>(f);
            f->setText(child ? child->documentTitle() : title);
        }
}

// Numbers follow the order in which frames first appear in views_. Children not yet created are
// passed over, and initialUpdateFrame calls this again once they are.
void Document::updateFrameCounts() {
    std::vector<MdiChild*> frames;
    for (View* v : views_)
        if (auto* c = dynamic_cast<MdiChild*>(v->parentFrame()); c && c->isCreated() && std::find(frames.begin(), frames.end(), c) == frames.end())
            frames.push_back(c);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // Zero stands for no number: two windows get 1 and 2, and when one closes the other goes
        // back to 0 and is renamed.
        const int number = frames.size() > 1 ? int(i) + 1 : 0;
        if (frames[i]->windowNumber_ == number) continue;
        frames[i]->windowNumber_ = number;
        frames[i]->setText(frames[i]->documentTitle());
    }
}

bool Document::isModified() const { return modified_; }
void Document::setModifiedFlag(bool modified) { modified_ = modified; }
DocTemplate* Document::docTemplate() const { return template_; }
void Document::setAutoDelete(bool on) { autoDelete_ = on; }

// With `replace` false the document is written to the path but keeps its old name, file identity
// and title.
bool Document::doSave(const std::string& path0, bool replace) {
    std::string path = path0;
    if (path.empty()) {
        FileDialogRequest r;
        r.open = false;
        r.initialName = path_.empty() ? title_ : path_;
        if (template_) {
            const std::string ext = template_->docString(DocTemplate::FilterExt);
            const std::string name = template_->docString(DocTemplate::FilterName);
            if (!ext.empty()) {
                // The dialog takes the extension without its dot: ".arz" gives the default "arz"
                // and the filter pattern "*.arz".
                r.defaultExt = ext[0] == '.' ? ext.substr(1) : ext;
                r.filter = name + "|*" + ext + "|All Files (*.*)|*.*||";
            }
        }
        auto chosen = fileDialog(r);
        if (!chosen) return false;
        path = *chosen;
    }
    // The path changes only after a successful save, so a failure keeps the old name, and file_ is
    // read after the saving is done.
    if (!onSaveDocument(path)) return false;
    if (replace) setPathName(path);
    return true;
}

bool Document::doFileSave() { return doSave(path_); }

// ---------------------------------------------------------------- DocTemplate

DocTemplate::DocTemplate(int resourceId, std::string docString, DocFactory doc, FrameFactory frame, ViewFactory view)
    : resourceId_(resourceId), docString_(std::move(docString)), doc_(std::move(doc)), frame_(std::move(frame)),
      view_(std::move(view)) {}

DocTemplate::~DocTemplate() {
    // Documents go first: their destructors must not reach a dead template.
    for (auto& d : docs_) d->template_ = nullptr;
    docs_.clear();
}

// Fields are separated by newlines. For "Main\nScan\nNew", index 1 skips to position 5 and stops
// at the newline at 9, giving "Scan". A field beyond the end reads as empty, just like a blank
// one.
std::string DocTemplate::docString(DocStringIndex index) const {
    std::size_t start = 0;
    for (int i = 0; i < int(index); ++i) {
        const std::size_t nl = docString_.find('\n', start);
        if (nl == std::string::npos) return {};
        start = nl + 1;
    }
    const std::size_t end = docString_.find('\n', start);
    return docString_.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

Document* DocTemplate::createNewDocument() {
    if (!doc_) return nullptr;
    std::unique_ptr<Document> d = doc_();
    if (!d) return nullptr;
    // The back pointer lets the document ask for its own removal when it closes; the returned
    // pointer does not own it.
    d->template_ = this;
    docs_.push_back(std::move(d));
    return docs_.back().get();
}

void DocTemplate::removeDocument(Document* doc) {
    const auto it = std::find_if(docs_.begin(), docs_.end(), [&](const auto& p) { return p.get() == doc; });
    if (it == docs_.end()) return;
    // The entry leaves docs_ before the document is destroyed, so its destructor never runs with
    // the list half changed.
    std::unique_ptr<Document> keep = std::move(*it);
    docs_.erase(it);
    keep.reset();
}

FrameWindow* DocTemplate::createNewFrame(Document* doc, FrameWindow*) {
    if (!frame_) return nullptr;
    FrameWindow* f = frame_();
    if (!f) return nullptr;
    Application* app = Application::instance();
    const std::string title = docString(WindowTitle).empty() ? docString(DocName) : docString(WindowTitle);
    bool ok = false;
    if (auto* child = dynamic_cast<MdiChild*>(f)) {
        auto* main = app ? dynamic_cast<MdiFrame*>(app->mainWindow()) : nullptr;
        // Hidden until the document is there (initialUpdateFrame): a file
        // that fails to open shows no empty window behind its message.
        ok = child->createChild(main, title, Rect(), false);
    } else {
        ok = f->createFrame(title, Rect(40, 40, 640, 480), 0);
    }
    if (!ok) {
        // A created window goes through destroy(), which also detaches views; one that was never
        // created has to be deleted directly.
        if (f->isCreated()) f->destroy();
        else delete f;
        return nullptr;
    }
    if (!f->onCreateClient(*this, doc)) {
        f->destroy();
        return nullptr;
    }
    // The template's own icon, else the program's: an MDI child would
    // otherwise show the toolkit's.
    if (!f->setIcon(resourceId_) && app) f->setIcon(app->programIcon());
    setHelpContext(*f, hid::Resource + u32(resourceId_));
    return f;
}

void DocTemplate::initialUpdateFrame(FrameWindow* frame, Document* doc, bool makeVisible) {
    if (!frame) return;
    // A child is named after its document (the title follows it from here on).
    if (auto* child = dynamic_cast<MdiChild*>(frame); child && doc) {
        doc->updateFrameCounts();
        // updateFrameCounts skips frames whose number is unchanged, so the caption is set here in
        // any case.
        child->setText(child->documentTitle());
    }
    // Runs over a copy, as a view may add or remove child windows during its first update.
    for (Window* c : std::vector<Window*>(frame->children()))
        if (auto* v = dynamic_cast<View*>(c)) v->onInitialUpdate();
    if (makeVisible) {
        frame->show(true);
        if (auto* child = dynamic_cast<MdiChild*>(frame)) child->activate();
    }
    if (doc && frame->activeView() == nullptr)
        for (View* v : doc->views())
            if (v->parentFrame() == frame) frame->setActiveView(v);
}

Document* DocTemplate::openDocumentFile(const std::optional<std::string>& path, bool makeVisible) {
    Document* doc = createNewDocument();
    if (!doc) return nullptr;
    // The document lives through the frame's creation even before it has a view.
    doc->setAutoDelete(false);
    FrameWindow* frame = createNewFrame(doc);
    doc->setAutoDelete(true);
    if (!frame) {
        // autoDelete_ was off during the frame's creation, so the document still exists even if
        // the failed frame took its views along.
        removeDocument(doc);
        return nullptr;
    }
    bool ok;
    if (!path) {
        // Counted per template and never lowered, so numbers are not used twice, even after a
        // failed or closed document.
        ++untitled_;
        // A new document is named after its type ("Area Scan1"), else "Untitled1".
        const std::string base = docString(DocName).empty() ? std::string("Untitled") : docString(DocName);
        doc->setTitle(base + std::to_string(untitled_));
        ok = doc->onNewDocument();
    } else {
        ok = doc->onOpenDocument(*path);
        // Set after loading succeeds, which keeps files that failed to open out of the recent
        // list.
        if (ok) doc->setPathName(*path);
    }
    if (!ok) {
        frame->destroy();   // takes the document with its last view
        // The document may already be deleted, so its pointer is only compared with the owned
        // ones, never followed. It is still there if no view had been attached.
        if (std::any_of(docs_.begin(), docs_.end(), [&](const auto& p) { return p.get() == doc; })) removeDocument(doc);
        return nullptr;
    }
    initialUpdateFrame(frame, doc, makeVisible);
    return doc;
}

std::vector<Document*> DocTemplate::documents() const {
    std::vector<Document*> out;
    for (const auto& d : docs_) out.push_back(d.get());
    return out;
}

void DocTemplate::closeAllDocuments() {
    // Closing removes entries from docs_, and may take other documents along, hence the snapshot
    // and the check. Document::onCloseDocument does not itself ask about unsaved changes.
    for (Document* d : documents())
        if (std::any_of(docs_.begin(), docs_.end(), [&](const auto& p) { return p.get() == d; })) d->onCloseDocument();
}

// ---------------------------------------------------------------- RecentFileList

RecentFileList::RecentFileList(int size) : size_(std::clamp(size, 0, 16)) {}

void RecentFileList::add(const std::string& given) {
    // Absolute, so that an entry names the same file at every start.
    const std::string path = absolutePath(given);
    if (path.empty() || size_ == 0) return;
    // A known path moves to the front instead of appearing twice. With size 3 and a, b, c, adding
    // c gives c, a, b; adding d to a, b, c drops c.
    files_.erase(std::remove(files_.begin(), files_.end(), path), files_.end());
    files_.insert(files_.begin(), path);
    if (int(files_.size()) > size_) files_.resize(std::size_t(size_));
}

void RecentFileList::remove(int index) {
    if (index >= 0 && index < count()) files_.erase(files_.begin() + index);
}

void RecentFileList::load() {
    files_.clear();
    for (int i = 1; i <= size_; ++i) {
        const std::string p = userSettings().getString("Recent File List", "File" + std::to_string(i), "");
        // Gaps close up: with only File1 and File3 stored, the list has two entries, and the next
        // save writes them as File1 and File2.
        if (!p.empty()) files_.push_back(p);
    }
}

// Entries past the current count are deleted, or load would bring removed files back.
void RecentFileList::save() const {
    for (int i = 1; i <= size_; ++i) {
        const std::string entry = "File" + std::to_string(i);
        if (i <= count()) userSettings().setString("Recent File List", entry, files_[std::size_t(i - 1)]);
        else if (userSettings().readString("Recent File List", entry)) userSettings().deleteValue("Recent File List", entry);
    }
}

} // namespace plat
