// The printing protocol: a two-page job to PDF through the scripted print
// dialog, the preview driving the same routine, and cancelling; the
// toolkit's print dialog and the page set-up without a printer on their
// real widgets.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/ui/modal.h"
#include "platform/ui/print.h"

using namespace plat;

namespace {

// Runs whole print jobs and previews and checks what comes out: the order of the callbacks, the
// text in the PDF file, the pixels of a preview page and the settings left behind. A test first
// arms a ModalScript, then calls printDocument, printPreview or pageSetup, which meets the armed
// answers while it runs. Where the real widgets are wanted, a ModalDriver operates them from the
// dialog's own loop. This class is the usual document: its callbacks log themselves in order, so
// one comparison shows a call that is extra, absent or misplaced. printSettings() is shared by the
// tests, so those that change it set it back.
class TwoPageTable : public Printable {
public:
    std::vector<std::string> calls;
    Rect drawRect;
    // Overwritten on each printed page, so after a job it holds the value of the last one.
    int lineHeight = 0;   // twips

    bool onPreparePrinting(PrintInfo& info) override {
        calls.push_back(info.preview ? "prepare preview" : "prepare");
        // The page count has to be known before doPreparePrinting, because the dialog opened there
        // already shows it as maxPage.
        info.setMaxPage(2);
        // The result decides whether the job goes on: after Cancel it ends here, with "prepare" as
        // the only entry in the log.
        return doPreparePrinting(info);
    }
    void onBeginPrinting(Dc& dc, PrintInfo&) override {
        // The suffix records what the Dc says of itself; a preview is expected to give "begin
        // printing" too, as its Dc also counts as a printing one.
        calls.push_back(dc.isPrinting() ? "begin printing" : "begin");
    }
    void onPrepareDc(Dc& dc, PrintInfo& info) override {
        Printable::onPrepareDc(dc, info);
        calls.push_back("prepare page " + std::to_string(info.currentPage));
    }
    void onPrint(Dc& dc, PrintInfo& info) override {
        calls.push_back("print page " + std::to_string(info.currentPage));
        drawRect = info.rectDraw;
        // In twips 1440 units make an inch and y grows upwards, so the point (1440, -1440) lies
        // one inch right of and one inch below the origin.
        dc.setMapMode(MapMode::Twips);
        // A negative height asks for the em size, not the cell: 200 twips are 10 points, and 700
        // is bold.
        dc.selectFont(makeLogFont("Arial", -200, 700));
        dc.setBkTransparent(true);
        // Read only after the map mode and the font are set, since the metrics come in the logical
        // units of that mode.
        lineHeight = dc.textMetrics().height;
        dc.textOut({1440, -1440}, info.currentPage == 1 ? "Band table first" : "Band table second");
        dc.setPen(rgb(0, 0, 0), 1);
        dc.moveTo({1440, -1800});
        dc.lineTo({5000, -1800});
    }
    void onEndPrinting(Dc&, PrintInfo&) override { calls.push_back("end"); }
    void onEndPrintPreview(Dc&, PrintInfo&) override { calls.push_back("end preview"); }
};

// A file that can't be opened gives an empty string, the same as an empty file, so a search in the
// result simply finds nothing.
std::string fileText(const std::string& path) {
    std::string out;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
        std::fclose(f);
    }
    return out;
}

// Extracts one page by giving pdftotext the same first and last page, and reads the result from a
// text file beside the PDF, such as x.pdf.2.txt for page 2. Pages count from 1 within the file,
// not within the document.
std::string pdfText(const std::string& pdf, int page) {
    const std::string txt = pdf + "." + std::to_string(page) + ".txt";
    const std::string cmd = "pdftotext -q -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" + pdf +
                            "' '" + txt + "'";
    // A non-zero status also covers a machine without the tool. The marker contains none of the
    // texts searched for, and the tests that stream the page text show it in their message.
    if (std::system(cmd.c_str()) != 0) return "<pdftotext failed>";
    return fileText(txt);
}

// Only joins the path and creates nothing. An empty name gives the temporary folder itself, which
// the last test relies on.
std::string tempPdf(const char* name) {
    const char* tmp = std::getenv("TMPDIR");
    return (std::filesystem::path(tmp ? tmp : "/tmp") / name).string();
}

TEST(Printing, TwoPagesToPdf) {
    const std::string pdf = tempPdf("gdi_print_test.pdf");
    // A file left by an earlier run would satisfy the exists check below without anything being
    // printed.
    std::filesystem::remove(pdf);
    TwoPageTable view;
    ModalScript script;
    script.answerDialog(kPrintDialogId, [&](Window& w) {
        // The cast is to a reference, so a window of another type throws and fails the test
        // instead of being used wrongly.
        auto& dlg = dynamic_cast<PrintDialog&>(w);
        EXPECT_EQ(dlg.maxPage, 2);
        dlg.settings.outputFile = pdf;
        return id::Ok;
    });
    ASSERT_TRUE(printDocument(view));
    EXPECT_TRUE(script.ok());
    const std::vector<std::string> want = {"prepare",       "begin printing", "prepare page 1", "print page 1",
                                           "prepare page 2", "print page 2",  "end"};
    EXPECT_EQ(view.calls, want);
    // A4 at 600 dpi, less the printer margins.
    EXPECT_GT(view.drawRect.width(), 4000);
    // A4 at 600 dpi is about 4960 by 7015 dots, so the two bounds leave roughly 1000 dots in each
    // direction for the margins.
    EXPECT_GT(view.drawRect.height(), 6000);
    // Font heights are logical on the printer too: a 200-twip font has a cell of about 1.16 em.
    EXPECT_NEAR(view.lineHeight, 232, 30);
    ASSERT_TRUE(std::filesystem::exists(pdf));
    const std::string p1 = pdfText(pdf, 1), p2 = pdfText(pdf, 2);
    EXPECT_NE(p1.find("Band table first"), std::string::npos) << p1;
    // Both pages contain "Band table", so only the last word can show that page 2 has leaked into
    // page 1.
    EXPECT_EQ(p1.find("second"), std::string::npos) << p1;
    EXPECT_NE(p2.find("Band table second"), std::string::npos) << p2;
    // The accepted dialog leaves its output file in the shared settings; the next test has to
    // start from the defaults.
    printSettings() = PrintSettings();
}

TEST(Printing, PageRangeAndCancel) {
    const std::string pdf = tempPdf("gdi_print_range.pdf");
    TwoPageTable view;
    ModalScript script;
    // Two answers for the same dialog id are used in the order given: the first printDocument is
    // cancelled, the second one prints.
    script.answerDialog(kPrintDialogId, [](Window&) { return id::Cancel; });
    script.answerDialog(kPrintDialogId, [&](Window& w) {
        auto& dlg = dynamic_cast<PrintDialog&>(w);
        dlg.settings.outputFile = pdf;
        dlg.allPages = false;
        dlg.fromPage = dlg.toPage = 2;
        return id::Ok;
    });
    EXPECT_FALSE(printDocument(view));
    // A cancelled job has begun nothing, so no "end" may follow either.
    EXPECT_EQ(view.calls, std::vector<std::string>{"prepare"});
    view.calls.clear();
    ASSERT_TRUE(printDocument(view));
    EXPECT_EQ(view.calls, (std::vector<std::string>{"prepare", "begin printing", "prepare page 2", "print page 2", "end"}));
    // The range holds only page 2 of the document, which therefore becomes page 1 of the file.
    EXPECT_NE(pdfText(pdf, 1).find("Band table second"), std::string::npos);
    EXPECT_TRUE(script.ok());
    printSettings() = PrintSettings();
}

TEST(Printing, PreviewDrivesTheSameRoutine) {
    TwoPageTable view;
    ModalScript script;
    int pages = 0;
    bool inked = false;
    script.answerDialog(kPrintPreviewId, [&](Window& w) {
        auto& pv = dynamic_cast<PrintPreview&>(w);
        pages = pv.pageCount();
        for (int i = 0; i < pv.pageCount(); ++i) {
            const Bitmap& b = pv.page(i);
            // The flag ends the search for ink, but the loop over the pages has no such test, so
            // page() is still called for each of them.
            for (int y = 0; y < b.height() && !inked; ++y)
                for (int x = 0; x < b.width(); ++x)
                    if (b.pixel(x, y) != rgb(255, 255, 255)) {
                        inked = true;
                        break;
                    }
        }
        // Cancel merely closes the preview; printPreview is still expected to report success.
        return id::Cancel;
    });
    ASSERT_TRUE(printPreview(view));
    EXPECT_TRUE(script.ok());
    EXPECT_EQ(pages, 2);
    EXPECT_TRUE(inked);
    // The print routine runs to its "end" as in a real job, and "end preview" comes after it as
    // the last call.
    const std::vector<std::string> want = {"prepare preview", "begin printing", "prepare page 1", "print page 1",
                                           "prepare page 2",  "print page 2",   "end",           "end preview"};
    EXPECT_EQ(view.calls, want);
}

// A graph view lays out from its client rectangle; while it prints, that is
// the page's virtual client rectangle, and its real window stays as it is.
class GraphView : public Window, public Printable {
public:
    std::vector<Rect> seen;   // clientRect() in begin, print, end
    int sizes = 0;
    bool onPreparePrinting(PrintInfo& info) override {
        info.setMaxPage(1);
        return doPreparePrinting(info);
    }
    void onBeginPrinting(Dc&, PrintInfo&) override { seen.push_back(clientRect()); }
    void onPrepareDc(Dc& dc, PrintInfo& info) override {
        Printable::onPrepareDc(dc, info);
        // Set while the page is prepared, so onBeginPrinting still sees the real client rectangle,
        // while onPrint and onEndPrinting see this one.
        info.virtualClient = Rect(0, 0, 915, 670);
    }
    void onPrint(Dc& dc, PrintInfo&) override {
        const Rect c = clientRect();
        seen.push_back(c);
        dc.fillRect(Rect(c.width() / 2, 0, c.width(), c.height()), rgb(0, 0, 0));   // the right half
    }
    void onEndPrinting(Dc&, PrintInfo&) override { seen.push_back(clientRect()); }

protected:
    // Counts size notifications; a preview that resized the real window to get its layout would
    // show up here.
    void onSize(SizeType, int, int) override { ++sizes; }
};

TEST(Printing, AViewLaysOutOnTheVirtualClientRectangle) {
    GraphView view;
    ASSERT_TRUE(view.create(nullptr, Rect(0, 0, 300, 200), 0));
    // Creating the window may already have reported a size, so counting starts afresh before the
    // preview.
    view.sizes = 0;
    ModalScript script;
    ColorRef inRightHalf = 0, beyond = 0;
    script.answerDialog(kPrintPreviewId, [&](Window& w) {
        // 96 / 600 of the device: the right half of 915 pixels lies at 73..146.
        const Bitmap& page = dynamic_cast<PrintPreview&>(w).page(0);
        // Scaled by 96 / 600, the black half covers x from 73 to 146 and y from 0 to 107, so (120,
        // 50) is inside it and (150, 50) just past its right edge.
        inRightHalf = page.pixel(120, 50);
        beyond = page.pixel(150, 50);
        return id::Cancel;
    });
    ASSERT_TRUE(printPreview(view));
    EXPECT_TRUE(script.ok());
    const std::vector<Rect> want = {Rect(0, 0, 300, 200), Rect(0, 0, 915, 670), Rect(0, 0, 915, 670)};
    EXPECT_EQ(view.seen, want);
    EXPECT_EQ(inRightHalf, rgb(0, 0, 0));
    EXPECT_EQ(beyond, rgb(255, 255, 255));
    // The real window never changed.
    EXPECT_EQ(view.sizes, 0);
    EXPECT_EQ(view.windowRect().size(), (Size{300, 200}));
    EXPECT_EQ(view.clientRect(), Rect(0, 0, 300, 200));
    view.destroy();
}

TEST(Printing, UnknownLengthJobsPrintOnePage) {
    struct OnePage : Printable {
        int printed = 0;
        // No setMaxPage here: the length stays unknown, and the job is expected to stop after one
        // page instead of asking for more.
        bool onPreparePrinting(PrintInfo& info) override { return doPreparePrinting(info); }
        void onPrint(Dc&, PrintInfo&) override { ++printed; }
    } view;
    const std::string pdf = tempPdf("gdi_print_one.pdf");
    ModalScript script;
    script.answerDialog(kPrintDialogId, [&](Window& w) {
        dynamic_cast<PrintDialog&>(w).settings.outputFile = pdf;
        return id::Ok;
    });
    ASSERT_TRUE(printDocument(view));
    EXPECT_EQ(view.printed, 1);
    printSettings() = PrintSettings();
}

TEST(Printing, PageSetupChangesTheApplicationsPrinter) {
    ModalScript script;
    // The page set-up hands out the same PrintDialog type as printing does, only under another id.
    script.answerDialog(kPageSetupDialogId, [](Window& w) {
        auto& dlg = dynamic_cast<PrintDialog&>(w);
        dlg.settings.landscape = true;
        dlg.settings.paper = PaperSize::Letter;
        return id::Ok;
    });
    ASSERT_TRUE(pageSetup());
    EXPECT_TRUE(printSettings().landscape);
    // The device is derived from the settings just accepted, without a job being started, yet it
    // already describes itself as printing.
    const DeviceInfo dev = printerDevice();
    EXPECT_GT(dev.width, dev.height);   // landscape
    EXPECT_TRUE(dev.printing);
    printSettings() = PrintSettings();
}

// Runs `drive` on the modal dialog the code under test shows next, from
// that dialog's own loop; a dialog still open after `drive` is cancelled.
// A message box of the toolkit's own that opens meanwhile is answered with
// `boxAnswer` and its text kept.
class ModalDriver {
public:
    // Nothing runs here: the zero timer waits for an event loop, which the code under test starts
    // when it shows its dialog. The driver must therefore be made before that call and outlive it.
    explicit ModalDriver(std::function<void(QDialog&)> drive) {
        // With context_ as the receiver, Qt drops the pending call if the driver is destroyed
        // first, so the captured `this` can't dangle.
        QTimer::singleShot(0, &context_, [this, drive = std::move(drive)] {
            auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // Stays false if no dialog was modal when the timer fired, so a test can tell that its
            // `drive` was not run at all.
            ran_ = dlg != nullptr;
            if (!dlg) return;
            // A local timer, so it answers boxes only while `drive` runs. `drive` is blocked
            // inside a click while a box is open, and the box's own loop is what makes this timer
            // fire.
            QTimer boxes;
            QObject::connect(&boxes, &QTimer::timeout, [this] {
                // When the print dialog itself is on top the cast gives null and the tick does
                // nothing.
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    // The text is taken before the click, which closes the box.
                    toolkitBoxes.push_back(box->text().toStdString());
                    // Clicked, as the toolkit's own questions read the button.
                    if (QAbstractButton* b = box->button(boxAnswer)) b->click();
                    else box->done(boxAnswer);
                }
            });
            boxes.start(0);
            drive(*dlg);
            // Without this a `drive` that only looks, or one left early by a failed ASSERT, would
            // leave the dialog's loop running and the test hanging.
            if (dlg->isVisible()) dlg->reject();
        });
    }
    bool ran() const { return ran_; }
    std::vector<std::string> toolkitBoxes;
    // Read at each tick, so `drive` can choose another answer between two clicks.
    QMessageBox::StandardButton boxAnswer = QMessageBox::Ok;

private:
    QObject context_;
    bool ran_ = false;
};

// A click on `button` as the mouse gives it: near its left end, where a
// radio button has its circle.
void press(QAbstractButton* button) {
    // A failed ASSERT returns from this function only; the caller goes on.
    ASSERT_NE(button, nullptr);
    // Takes the middle if the button is narrower than 16 pixels: a width of 10 gives x = 5, a
    // width of 80 gives 8.
    const QPoint at(std::min(8, button->width() / 2), button->height() / 2);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        // On release the left button is still the one that caused the event, but no longer among
        // those held down, hence the two different arguments.
        QMouseEvent e(type, QPointF(at), QPointF(button->mapToGlobal(at)), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        // sendEvent delivers at once, and any box opened by the click is over when it returns, so
        // the caller can read the dialog's state straight away.
        QApplication::sendEvent(button, &e);
    }
}

// Gives null if the dialog has no button box or the box has no OK button; press() then reports it.
QPushButton* okButton(QDialog& dlg) {
    auto* box = dlg.findChild<QDialogButtonBox*>();
    return box ? box->button(QDialogButtonBox::Ok) : nullptr;
}

// Printing to a file whose name the user emptied: the name is refused as
// empty and the dialog stays for one; with a name the job is printed there.
TEST(Printing, AnEmptyOutputFileNameIsRefusedAsEmpty) {
    const std::string pdf = tempPdf("gdi_print_named.pdf");
    std::filesystem::remove(pdf);
    printSettings() = PrintSettings();
    // A different name from the one typed later, so the final check proves that the typed one was
    // taken.
    printSettings().outputFile = tempPdf("gdi_print_first.pdf");
    TwoPageTable view;
    ModalScript script;
    // The print dialog is really shown and left to the driver, while the layer's own message is
    // answered by the script.
    script.showDialog(kPrintDialogId).answerMessage(id::Ok);
    bool stayed = false;
    ModalDriver driver([&](QDialog& dlg) {
        auto* name = dlg.findChild<QLineEdit*>("filename");
        // Leaves only the lambda; the driver then cancels the dialog, so printDocument returns and
        // the test ends.
        ASSERT_NE(name, nullptr);
        name->clear();
        press(okButton(dlg));
        stayed = dlg.isVisible();
        name->setText(QString::fromStdString(pdf));
        press(okButton(dlg));
    });
    EXPECT_TRUE(printDocument(view));
    EXPECT_TRUE(driver.ran());
    // The text after << is evaluated only when the check fails, that is when the list has a first
    // element.
    EXPECT_TRUE(driver.toolkitBoxes.empty()) << driver.toolkitBoxes.front();
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(script.ok());
    // Entry 0 is the dialog and entry 1 the message; the size is asserted first, as the next check
    // indexes the list.
    ASSERT_EQ(script.asked().size(), 2u);
    EXPECT_EQ(script.asked()[1].text, "Please enter a name for the output file.");
    EXPECT_EQ(printSettings().outputFile, pdf);
    EXPECT_NE(pdfText(pdf, 2).find("Band table second"), std::string::npos);
    printSettings() = PrintSettings();
}

// The dialog's own checks of a named output file stay: a folder is refused,
// a file that exists is asked about before it is replaced (No keeps the
// dialog open and the file as it was, Yes prints into it).
TEST(Printing, AnExistingOutputFileIsAskedAboutAndAFolderRefused) {
    const std::string folder = tempPdf("gdi_print_folder");
    std::filesystem::create_directories(folder);
    const std::string pdf = tempPdf("gdi_print_existing.pdf");
    // The known content tells later whether the file was touched before the user agreed.
    std::FILE* f = std::fopen(pdf.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("kept", f);
    std::fclose(f);
    printSettings() = PrintSettings();
    printSettings().outputFile = tempPdf("gdi_print_first.pdf");
    TwoPageTable view;
    ModalScript script;
    script.showDialog(kPrintDialogId);
    // Lets the lambda reach the driver it is itself handed to. It is filled in right after the
    // construction, before printDocument starts the loop in which the lambda runs.
    ModalDriver* boxes = nullptr;
    bool stayedForFolder = false, stayedOnNo = false;
    std::string afterNo;
    ModalDriver driver([&](QDialog& dlg) {
        auto* name = dlg.findChild<QLineEdit*>("filename");
        ASSERT_NE(name, nullptr);
        name->setText(QString::fromStdString(folder));
        press(okButton(dlg));
        stayedForFolder = dlg.isVisible();
        name->setText(QString::fromStdString(pdf));
        // Has to be set before the click, which doesn't return until the box is answered. The
        // folder's box before it still got the default Ok.
        boxes->boxAnswer = QMessageBox::No;
        press(okButton(dlg));
        stayedOnNo = dlg.isVisible();
        // Read while the dialog is still open; once Yes is given, the job overwrites the file.
        afterNo = fileText(pdf);
        boxes->boxAnswer = QMessageBox::Yes;
        press(okButton(dlg));
    });
    boxes = &driver;
    EXPECT_TRUE(printDocument(view));
    EXPECT_TRUE(driver.ran());
    EXPECT_TRUE(stayedForFolder);
    EXPECT_TRUE(stayedOnNo);
    EXPECT_EQ(afterNo, "kept");
    // One box for the folder, one for the question answered No and one for the question answered
    // Yes, in that order.
    ASSERT_EQ(driver.toolkitBoxes.size(), 3u);
    EXPECT_NE(driver.toolkitBoxes[0].find("is a directory"), std::string::npos) << driver.toolkitBoxes[0];
    EXPECT_NE(driver.toolkitBoxes[1].find("already exists"), std::string::npos) << driver.toolkitBoxes[1];
    EXPECT_NE(driver.toolkitBoxes[2].find("already exists"), std::string::npos) << driver.toolkitBoxes[2];
    EXPECT_EQ(printSettings().outputFile, pdf);
    EXPECT_NE(pdfText(pdf, 2).find("Band table second"), std::string::npos);
    printSettings() = PrintSettings();
}

// Print Setup without a printer of the system: the layer's own set-up says
// so and keeps what a PDF file takes, the paper and its orientation.
TEST(Printing, PageSetupWithoutAPrinterOffersPaperAndOrientation) {
    if (!QPrinterInfo::availablePrinters().isEmpty()) GTEST_SKIP() << "this machine has a printer";
    printSettings() = PrintSettings();
    ModalScript script;
    script.showDialog(kPageSetupDialogId);
    bool said = false;
    ModalDriver driver([&](QDialog& dlg) {
        for (QLabel* l : dlg.findChildren<QLabel*>())
            said = said || l->text() == "No printer is set up: the pages are printed to a PDF file.";
        auto* paper = dlg.findChild<QComboBox*>();
        ASSERT_NE(paper, nullptr);
        paper->setCurrentIndex(paper->findText("Letter"));
        // The & that marks a shortcut letter is taken out before comparing, so "&Landscape"
        // matches as well.
        for (QRadioButton* b : dlg.findChildren<QRadioButton*>())
            if (b->text().remove('&') == "Landscape") press(b);
        press(okButton(dlg));
    });
    ASSERT_TRUE(pageSetup());
    EXPECT_TRUE(driver.ran());
    EXPECT_TRUE(script.ok());
    EXPECT_TRUE(said);
    EXPECT_TRUE(printSettings().landscape);
    EXPECT_EQ(printSettings().paper, PaperSize::Letter);
    const DeviceInfo dev = printerDevice();
    EXPECT_GT(dev.width, dev.height);
    printSettings() = PrintSettings();
}

// An environment variable set for one test and put back after it.
class ScopedEnv {
public:
    // The old value is copied before setenv, which may invalidate the pointer that getenv
    // returned.
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the callers pass literals.
    const char* name_;
    // Empty means the variable was not set, which differs from being set to an empty string: the
    // first is undone with unsetenv.
    std::optional<std::string> old_;
};

// A printout without a file of its own is proposed in the folder the file
// dialogs start in: the remembered folder, else the documents folder;
// never the folder the process runs in (here a folder of the home, which
// the toolkit would take).
TEST(Printing, TheProposedOutputFileLiesWhereTheFileDialogsStart) {
    namespace fs = std::filesystem;
    // Resolves symbolic links in the temporary folder, so that the paths compared as text further
    // down have one spelling.
    const fs::path root = fs::canonical(tempPdf("")) / "print-folder";
    fs::remove_all(root);
    // The running folder lies inside the home and differs from both expected answers, so proposing
    // it would be noticed.
    const fs::path home = root / "home", running = home / "checkout", documents = home / "Papers",
                   remembered = root / "scans";
    for (const fs::path& f : {running, documents, remembered, home / ".config"}) fs::create_directories(f);
    {
        // Names the documents folder Papers, so a guess at the usual Documents would fail. The
        // block closes the file before anything reads it.
        std::FILE* dirs = std::fopen((home / ".config/user-dirs.dirs").c_str(), "w");
        ASSERT_NE(dirs, nullptr);
        std::fputs("XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n", dirs);
        std::fclose(dirs);
    }
    const ScopedEnv homeEnv("HOME", home.string()), config("XDG_CONFIG_HOME", (home / ".config").string());
    const fs::path before = fs::current_path();
    fs::current_path(running);
    struct Case { const char* name; std::string remembered, folder; };
    // The first case has a remembered folder that exists; the second names one that was not
    // created, so the documents folder is expected instead.
    for (const Case& c : {Case{"remembered folder", remembered.string(), remembered.string() + "/"},
                          Case{"remembered folder gone", (root / "gone").string(), documents.string() + "/"}}) {
        SCOPED_TRACE(c.name);
        // The lambda owns a copy of the path, so it doesn't depend on the loop's case.
        setRememberedFolder([r = c.remembered] { return r; });
        printSettings() = PrintSettings();
        TwoPageTable view;
        ModalScript script;
        script.showDialog(kPrintDialogId);
        std::string proposed;
        ModalDriver driver([&](QDialog& dlg) {
            auto* name = dlg.findChild<QLineEdit*>("filename");
            ASSERT_NE(name, nullptr);
            proposed = name->text().toStdString();
        });
        // The driver only reads the name and then cancels the dialog, hence false.
        EXPECT_FALSE(printDocument(view));
        EXPECT_TRUE(driver.ran());
        // Keeps the path up to and including its last slash: "/a/b/x.pdf" gives "/a/b/". A bare
        // name gives an empty string, which matches neither case.
        EXPECT_EQ(proposed.substr(0, proposed.rfind('/') + 1), c.folder) << proposed;
        EXPECT_EQ(fs::path(proposed).extension(), ".pdf") << proposed;
    }
    setRememberedFolder(nullptr);
    // The process has to leave the running folder before the tree that contains it is removed.
    fs::current_path(before);
    printSettings() = PrintSettings();
    fs::remove_all(root);
}

} // namespace
