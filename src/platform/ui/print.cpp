#include "platform/ui/print.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QPageSetupDialog>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

#include "platform/base/text.h"
#include "platform/system/paths.h"
#include "platform/ui/document.h"
#include "platform/ui/help.h"
#include "platform/ui/help_p.h"
#include "platform/ui/loop.h"
#include "platform/ui/loopwatch.h"
#include "platform/ui/modal.h"
#include "platform/ui/window_p.h"

namespace plat {

namespace {

// The view that prints now, by handle: the print dialog it asks for from
// its onPreparePrinting serves it, and ends when it goes.
u64 gPrintingView = 0;

Window* printingView() { return detail::windowFromHandle(gPrintingView); }

class PrintingView {
public:
    explicit PrintingView(Printable& view) : before_(gPrintingView) {
        const auto* w = dynamic_cast<Window*>(&view);
        gPrintingView = w && w->isCreated() ? w->impl().handle : 0;
        handle_ = gPrintingView;
    }
    ~PrintingView() { gPrintingView = before_; }
    // False once the view went (a view that is no window stays).
    bool there() const { return handle_ == 0 || detail::windowFromHandle(handle_); }

private:
    u64 before_;
    u64 handle_ = 0;
};

// The application's title (string 0xE000): what a job without a name of its
// own is called, so that the print preview's caption reads as every box does.
constexpr int kAppTitle = 0xE000;

std::unique_ptr<QPrinter> makePrinter(const PrintSettings& s, const std::string& docName) {
    ensureGuiApplication();
    auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (!s.outputFile.empty()) {
        p->setOutputFormat(QPrinter::PdfFormat);
        p->setOutputFileName(QString::fromStdString(s.outputFile));
    } else if (!s.printerName.empty()) {
        p->setPrinterName(QString::fromStdString(s.printerName));
    }
    p->setResolution(std::clamp(s.resolution, 72, 2400));
    p->setPageSize(QPageSize(s.paper == PaperSize::Letter ? QPageSize::Letter : QPageSize::A4));
    p->setPageOrientation(s.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    p->setCopyCount(std::max(1, s.copies));
    p->setFullPage(false);
    p->setDocName(QString::fromStdString(docName.empty() ? loadString(kAppTitle) : docName));
    return p;
}

DeviceInfo deviceOf(QPrinter& printer) {
    DeviceInfo d;
    const QPageLayout layout = printer.pageLayout();
    const QRect px = layout.paintRectPixels(printer.resolution());
    const QRectF mm = layout.paintRect(QPageLayout::Millimeter);
    d.width = px.width();
    d.height = px.height();
    d.widthMm = int(mm.width() + 0.5);
    d.heightMm = int(mm.height() + 0.5);
    d.dpiX = d.dpiY = printer.resolution();
    d.bitsPerPixel = 24;
    d.printing = true;
    return d;
}

void settingsFromPrinter(const QPrinter& p, PrintSettings& s) {
    s.outputFile = p.outputFormat() == QPrinter::PdfFormat ? p.outputFileName().toStdString() : std::string();
    s.printerName = p.printerName().toStdString();
    s.landscape = p.pageLayout().orientation() == QPageLayout::Landscape;
    s.copies = p.copyCount();
    s.paper = p.pageLayout().pageSize().id() == QPageSize::Letter ? PaperSize::Letter : PaperSize::A4;
}

// The pages of one job: onBeginPrinting, each page, onEndPrinting. `nextPage`
// starts a page after the first; false from it ends the job.
// While a view that is a window prints, its clientRect() answers the
// virtual client rectangle the view put in PrintInfo (from the call after
// it was set until the job ends), so that its layout code runs for the page
// and the real window keeps its size.
class VirtualClient {
public:
    VirtualClient(Printable& view, const PrintInfo& info)
        : window_(dynamic_cast<Window*>(&view)), info_(info), before_(window_ ? window_->virtualClientRect() : Rect()) {}
    ~VirtualClient() {
        if (window_) window_->setVirtualClientRect(before_);
    }
    void apply() {
        if (window_) window_->setVirtualClientRect(info_.virtualClient.isEmpty() ? before_ : info_.virtualClient);
    }

private:
    Window* window_;
    const PrintInfo& info_;
    Rect before_;
};

template <class NextPage>
void runPages(Printable& view, PrintInfo& info, Dc& dc, const DeviceInfo& dev, NextPage nextPage) {
    VirtualClient client(view, info);
    client.apply();
    view.onBeginPrinting(dc, info);
    const int first = std::max(info.minPage, info.fromPage);
    const int last = std::min(info.maxPage, info.toPage);
    bool started = false;
    for (int page = first; page <= last; ++page) {
        info.currentPage = page;
        info.continuePrinting = true;
        client.apply();
        view.onPrepareDc(dc, info);
        if (!info.continuePrinting) break;
        if (!nextPage(started)) break;
        started = true;
        info.rectDraw = Rect(0, 0, dev.width, dev.height);
        client.apply();
        view.onPrint(dc, info);
    }
    client.apply();
    view.onEndPrinting(dc, info);
}

// Qt's PDF writer tells of no failed write (a full disk leaves a short
// file): a printout into a file is read back, and must end as a PDF does.
bool pdfWritten(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) return false;
    constexpr qint64 kTail = 16;   // "startxref", its offset, "%%EOF"
    const qint64 size = file.size();
    return size >= kTail && file.seek(size - kTail) && file.read(kTail).contains("%%EOF");
}

bool printJob(Printable& view, PrintInfo& info) {
    const std::string file = printSettings().outputFile;
    auto printer = makePrinter(printSettings(), info.docName);
    QPainter painter;
    if (!painter.begin(printer.get())) {
        messageBox("The document could not be printed: the printer could not be started.", mb::Ok | mb::IconStop);
        return false;
    }
    const DeviceInfo dev = deviceOf(*printer);
    Dc dc(painter, dev);
    runPages(view, info, dc, dev, [&](bool started) { return !started || printer->newPage(); });
    painter.end();
    if (!file.empty() && !pdfWritten(file)) {
        messageBox("The document could not be printed: the file " + file + " could not be written.", mb::Ok | mb::IconStop);
        return false;
    }
    return true;
}

// The toolkit's print dialog takes an empty output file name for a file it
// cannot write ("File  is not writable."); it is refused as empty here,
// before the dialog hears of the click. A name given goes on as the click
// does, to the dialog's own checks (a folder, a file that cannot be
// written, asking before an existing file is replaced) and its acceptance.
void refuseEmptyFileName(QPrintDialog& qd) {
    auto* buttons = qd.findChild<QDialogButtonBox*>(QString(), Qt::FindDirectChildrenOnly);
    auto* name = qd.findChild<QLineEdit*>("filename");
    QPushButton* ok = buttons ? buttons->button(QDialogButtonBox::Ok) : nullptr;
    if (!ok || !name) return;
    QObject::disconnect(ok, &QAbstractButton::clicked, buttons, nullptr);
    QObject::connect(ok, &QAbstractButton::clicked, buttons, [buttons, ok, name] {
        if (name->isEnabled() && name->text().trimmed().isEmpty()) {
            messageBox("Please enter a name for the output file.", mb::Ok | mb::IconExclamation);
            name->setFocus();
            return;
        }
        emit buttons->clicked(ok);
        emit buttons->accepted();
    });
}

// The toolkit's page set-up serves the system's printers only. Without one
// the pages go to a PDF file, and this set-up offers what the layer keeps
// for such a file: the paper and its orientation.
bool filePageSetup(PrintSettings& s) {
    QDialog dlg;
    dlg.setWindowTitle("Print Setup");
    detail::setWidgetHelpContext(&dlg, hid::Resource + kPageSetupDialogId);
    auto* layout = new QVBoxLayout(&dlg);
    layout->addWidget(new QLabel(QPrinterInfo::availablePrinters().isEmpty()
                                     ? "No printer is set up: the pages are printed to a PDF file."
                                     : "The pages are printed to a PDF file.",
                                 &dlg));
    auto* paper = new QComboBox(&dlg);
    paper->addItems({"A4", "Letter"});
    paper->setCurrentIndex(s.paper == PaperSize::Letter ? 1 : 0);
    auto* form = new QFormLayout;
    form->addRow("Paper &size:", paper);
    layout->addLayout(form);
    auto* orientation = new QGroupBox("Orientation", &dlg);
    auto* portrait = new QRadioButton("P&ortrait", orientation);
    auto* landscape = new QRadioButton("L&andscape", orientation);
    (s.landscape ? landscape : portrait)->setChecked(true);
    auto* choices = new QVBoxLayout(orientation);
    choices->addWidget(portrait);
    choices->addWidget(landscape);
    layout->addWidget(orientation);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    layout->addWidget(buttons);
    if (dlg.exec() != QDialog::Accepted) return false;
    s.paper = paper->currentIndex() == 1 ? PaperSize::Letter : PaperSize::A4;
    s.landscape = landscape->isChecked();
    return true;
}

// The file the toolkit's dialog proposes for a printout without a file of
// its own: the job's name with ".pdf" where the file dialogs start (the
// remembered folder, else the documents folder), never the folder the
// process happens to run in.
void proposeOutputFile(QPrintDialog& qd, const QPrinter& printer) {
    auto* name = qd.findChild<QLineEdit*>("filename");
    if (!name || !printer.outputFileName().isEmpty()) return;
    std::string job = printer.docName().toStdString();
    std::replace(job.begin(), job.end(), '/', '_');
    if (job.empty()) job = "print";
    name->setText(QString::fromStdString(joinPath(fileDialogStartFolder(), job + ".pdf")));
}

} // namespace

PrintSettings& printSettings() {
    static PrintSettings s;
    return s;
}

DeviceInfo printerDevice() {
    auto printer = makePrinter(printSettings(), {});
    return deviceOf(*printer);
}

bool Printable::onPreparePrinting(PrintInfo& info) { return doPreparePrinting(info); }

void Printable::onPrepareDc(Dc& dc, PrintInfo& info) {
    if (info.maxPage == PrintInfo::kUnknown) info.continuePrinting = info.currentPage == 1;
}

bool doPreparePrinting(PrintInfo& info) {
    if (info.preview) return true;
    PrintDialog dlg;
    dlg.setText("Print");
    dlg.settings = printSettings();
    dlg.minPage = info.minPage;
    dlg.maxPage = info.maxPage;
    dlg.fromPage = info.minPage;
    dlg.toPage = info.maxPage;
    if (auto scripted = detail::scriptedDialog(kPrintDialogId, dlg)) {
        if (*scripted != id::Ok) return false;
    } else {
        auto printer = makePrinter(dlg.settings, info.docName);
        if (info.maxPage != PrintInfo::kUnknown) printer->setFromTo(0, 0);
        QPrintDialog qd(printer.get());
        detail::setWidgetHelpContext(&qd, hid::Resource + kPrintDialogId);
        refuseEmptyFileName(qd);
        proposeOutputFile(qd, *printer);
        if (info.maxPage != PrintInfo::kUnknown) qd.setMinMax(info.minPage, info.maxPage);
        detail::LoopWatch watch(printingView(), [&qd] { qd.reject(); });
        if (qd.exec() != QDialog::Accepted || watch.ended()) return false;
        settingsFromPrinter(*printer, dlg.settings);
        dlg.allPages = qd.printRange() != QAbstractPrintDialog::PageRange;
        dlg.fromPage = printer->fromPage();
        dlg.toPage = printer->toPage();
    }
    // A printout into the file of an open document would destroy it.
    if (!dlg.settings.outputFile.empty() && refuseFileOfOpenDocument(dlg.settings.outputFile)) return false;
    printSettings() = dlg.settings;
    if (dlg.allPages) {
        info.fromPage = info.minPage;
        info.toPage = info.maxPage;
    } else {
        info.fromPage = std::max(info.minPage, dlg.fromPage);
        info.toPage = std::min(info.maxPage, std::max(dlg.fromPage, dlg.toPage));
    }
    return true;
}

bool pageSetup() {
    PrintDialog dlg;
    dlg.setText("Print Setup");
    dlg.settings = printSettings();
    if (auto scripted = detail::scriptedDialog(kPageSetupDialogId, dlg)) {
        if (*scripted != id::Ok) return false;
    } else {
        auto printer = makePrinter(dlg.settings, {});
        if (printer->outputFormat() != QPrinter::NativeFormat) {
            if (!filePageSetup(dlg.settings)) return false;
        } else {
            QPageSetupDialog qd(printer.get());
            detail::setWidgetHelpContext(&qd, hid::Resource + kPageSetupDialogId);
            if (qd.exec() != QDialog::Accepted) return false;
            settingsFromPrinter(*printer, dlg.settings);
        }
    }
    printSettings() = dlg.settings;
    return true;
}

bool printDocument(Printable& view) {
    PrintInfo info;
    const PrintingView printing(view);
    if (!view.onPreparePrinting(info) || !printing.there()) return false;
    return printJob(view, info);
}

bool PrintPreview::print() {
    if (!client) return false;
    printed = printDocument(*client);
    return printed;
}

bool printPreview(Printable& view) {
    PrintInfo info;
    info.preview = true;
    const PrintingView printing(view);
    if (!view.onPreparePrinting(info) || !printing.there()) return false;
    auto printer = makePrinter(printSettings(), info.docName);
    const DeviceInfo dev = deviceOf(*printer);

    PrintPreview preview;
    preview.setText("Print Preview");
    preview.client = &view;
    {
        // The pages at 96 dots per inch, drawn through the printer's geometry.
        const double scale = 96.0 / std::max(1, dev.dpiX);
        const int w = std::max(1, int(dev.width * scale + 0.5)), h = std::max(1, int(dev.height * scale + 0.5));
        QImage scratch(1, 1, QImage::Format_RGB32);
        QPainter idle(&scratch);
        Dc dc(idle, dev);
        std::unique_ptr<QPainter> painter;
        auto finishPage = [&] {
            if (painter) painter->end();
            painter.reset();
        };
        runPages(view, info, dc, dev, [&](bool) {
            finishPage();
            preview.pages.emplace_back(w, h, rgb(255, 255, 255));
            painter = std::make_unique<QPainter>(&preview.pages.back().image());
            painter->scale(scale, scale);
            dc.setPainter(*painter);
            return true;
        });
        dc.setPainter(idle);
        finishPage();
    }

    if (auto scripted = detail::scriptedDialog(kPrintPreviewId, preview)) {
        (void)scripted;
    } else {
        QPrintPreviewDialog qd(printer.get());
        // The view gone closes the preview; the view is not asked for pages
        // again, nor told that the preview ended.
        detail::LoopWatch watch(printingView(), [&qd] { qd.reject(); });
        QObject::connect(&qd, &QPrintPreviewDialog::paintRequested, [&](QPrinter* target) {
            if (!printing.there()) return;
            QPainter painter;
            if (!painter.begin(target)) return;
            const DeviceInfo d = deviceOf(*target);
            Dc dc(painter, d);
            PrintInfo again = info;
            runPages(view, again, dc, d, [&](bool started) { return !started || target->newPage(); });
        });
        qd.exec();
        if (!printing.there()) return false;
    }
    Dc dc = Dc::recording(dev);
    view.onEndPrintPreview(dc, info);
    return true;
}

} // namespace plat
