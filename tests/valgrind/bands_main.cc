// File > Exit with a changed band window, for valgrind's memcheck: the band
// window's own close and the exit's destruction of the frames both reach
// it while its question runs the loop, which the sanitizers cannot follow
// into Qt. It starts the program, opens an area-scan file through File >
// Open, opens Setup > Frequency Bands, drags a band across the band window's
// spectrum and ends with File > Exit, Yes to recalculating the bands. The
// file dialog is answered by a modal script, the question on its real box
// (its own loop runs, as for a person); everything else is the program's
// own code on the real widgets.
//
// With "close-main" the session ends with File > Close instead: the band
// window's question comes up while its frame is being destroyed, and the
// main window is closed by its close box while the question is on the
// screen; Yes is pressed once the main window has gone.
//
//   valgrind_bands <area-scan file> [close-main]
#include <QEvent>
#include <QPointer>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/splash.h"
#include "app/tavdoc.h"
#include "platform/ui/modal.h"
#include "support/private_root.h"
#include "support/screen_user.h"
#include "valgrind/session.h"

namespace {

CTavDoc* openDocument(CTavApp& app, const std::string& path) {
    for (const auto& t : app.docTemplates())
        for (plat::Document* d : t->documents())
            if (auto* doc = dynamic_cast<CTavDoc*>(d); doc && d->pathName() == path) return doc;
    return nullptr;
}

// The band window's question as it comes up: the main window is closed by
// its close box, and Yes pressed once the main window has gone.
class CloseMainDuringTheQuestion : public QObject {
public:
    explicit CloseMainDuringTheQuestion(CTavApp& app) : app_(app) { qApp->installEventFilter(this); }
    ~CloseMainDuringTheQuestion() override { qApp->removeEventFilter(this); }
    int asked = 0;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        auto* box = e->type() == QEvent::Show ? qobject_cast<QMessageBox*>(o) : nullptr;
        if (!box || !box->text().contains("Band selection has changed") || !app_.m_pMainFrame) return false;
        ++asked;
        main_ = app_.m_pMainFrame->widget();
        main_->close();
        answerOnceTheMainWindowIsGone(box);
        return false;
    }

private:
    void answerOnceTheMainWindowIsGone(QMessageBox* box) {
        QTimer::singleShot(0, box, [this, box] {
            if (main_ && main_->isVisible()) return answerOnceTheMainWindowIsGone(box);
            box->button(QMessageBox::Yes)->click();
        });
    }
    CTavApp& app_;
    QPointer<QWidget> main_;
};

} // namespace

int main(int argc, char** argv) {
    const bool closeMain = argc == 3 && std::string(argv[2]) == "close-main";
    if (argc != 2 && !closeMain) {
        std::fprintf(stderr, "usage: valgrind_bands <area-scan file> [close-main]\n");
        return 2;
    }
    const std::string root = MakePrivateTestRoot();
    const std::string scan = root + "/tmp/session.arz";
    std::filesystem::copy_file(argv[1], scan);

    PrepareSessionProgram();
    bool answered = false;
    {
        CTavApp app;
        auto script = std::make_unique<plat::ModalScript>();
        script->answerFile(scan);
        // The person answers the question of File > Exit; that of File > Close
        // is answered once the main window has gone.
        auto person = std::make_unique<ScreenUser>();
        if (!closeMain) person->answerBox(QMessageBox::Yes, "Band selection has changed");
        CloseMainDuringTheQuestion question(app);
        // The band window's spectrum once it is on the screen, painted, and
        // the start-up picture, which swallows a click over it, gone.
        const auto spectrum = [&]() -> QWidget* {
            if (CSplashWnd::Current()) return nullptr;
            CTavDoc* doc = openDocument(app, scan);
            plat::View* view = doc && doc->m_pBandFrame ? doc->m_pBandFrame->activeView() : nullptr;
            if (!view || !view->isVisible() || !view->updateRect().isEmpty()) return nullptr;
            return view->widget();
        };
        const std::vector<SessionStep> steps = {
            {"File > Open", [&] { return app.m_pMainFrame && app.m_pMainFrame->isVisible(); },
             [&] { return ChooseInMenu(app, "&File", 'o'); }},
            // From here on the program shows its real boxes.
            {"the script put away", [&] { return openDocument(app, scan) != nullptr; },
             [&] {
                 script.reset();
                 return true;
             }},
            {"Setup > Frequency Bands", [] { return true; }, [&] { return ChooseInMenu(app, "&Setup", 'f'); }},
            {"a band dragged across the spectrum", [&] { return spectrum() != nullptr; },
             [&] {
                 QWidget* w = spectrum();
                 ScreenUser::drag(w, QPoint(w->width() * 2 / 5, w->height() / 2), QPoint(w->width() * 3 / 5, w->height() / 2));
                 return true;
             }},
            {closeMain ? "File > Close" : "File > Exit",
             [&] {
                 const CTavDoc* doc = openDocument(app, scan);
                 return doc && doc->m_EditBands.GetBandCount() > doc->m_Bands.GetBandCount();
             },
             [&] {
                 if (!closeMain) return ChooseInMenu(app, "&File", 'x');
                 // From here on the question's own watch answers.
                 if (!person->unexpected().empty()) return false;
                 person.reset();
                 return ChooseInMenu(app, "&File", 'c');
             }},
        };
        RunSession(app, steps);
        if (person) {
            for (const std::string& u : person->unexpected())
                std::fprintf(stderr, "valgrind_bands: also shown: %s\n", u.c_str());
            answered = person->pending() == 0 && person->unexpected().empty();
        } else {
            answered = question.asked == 1;
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    return answered ? 0 : 1;
}
