#pragma once
// Printing and print preview.
//
// A view that prints derives from Printable as well. File > Print runs
// printDocument: onPreparePrinting (which normally calls doPreparePrinting:
// the print dialog), then on a printer context onBeginPrinting, for each
// page onPrepareDc and onPrint, and onEndPrinting. printPreview runs the same
// routine on preview pages and calls onEndPrintPreview when the preview
// closes. Page numbers are 1-based; while the page count is unknown
// (maxPage == PrintInfo::kUnknown) only page 1 is printed unless the view's
// onPrepareDc keeps `continuePrinting`.
//
// The print dialog, the page set-up and the preview go through the modal
// layer: a ModalScript answers them with answerDialog(kPrintDialogId, ...),
// (kPageSetupDialogId, kPrintPreviewId), and the answer gets the
// PrintDialog or PrintPreview window to fill or inspect. A print job whose
// settings name an output file is written as PDF.
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/dc.h"
#include "platform/ui/window.h"

namespace plat {

constexpr int kPrintDialogId = 0x7F01;
constexpr int kPageSetupDialogId = 0x7F02;
constexpr int kPrintPreviewId = 0x7F03;

enum class PaperSize { A4, Letter };

// The printer the application prints on; page set-up changes it.
struct PrintSettings {
    std::string printerName;   // empty: the system's default printer
    std::string outputFile;    // not empty: a PDF file instead of a printer
    PaperSize paper = PaperSize::A4;
    bool landscape = false;
    int copies = 1;
    int resolution = 600;      // device pixels per inch
};
PrintSettings& printSettings();

struct PrintInfo {
    static constexpr int kUnknown = 0xFFFF;

    bool preview = false;
    int minPage = 1;
    int maxPage = kUnknown;
    // The range the user chose (within min..max).
    int fromPage = 1;
    int toPage = kUnknown;
    int currentPage = 1;
    bool continuePrinting = true;
    // The printable area of the page in device units, set before each onPrint.
    Rect rectDraw;
    std::string docName;   // the job's name; empty: the application's title
    // A view lays out on this client rectangle while printing (instead of
    // resizing its window); empty unless the view sets it. A view that is a
    // Window gets it from clientRect() in the printing calls after it set it
    // (onBeginPrinting, onPrepareDc, onPrint, onEndPrinting) until the job ends.
    Rect virtualClient;

    void setMaxPage(int n) { maxPage = n; }
    void setMinPage(int n) { minPage = n; }
    int pageCount() const { return maxPage == kUnknown ? 0 : maxPage - minPage + 1; }
};

class Printable {
public:
    virtual ~Printable() = default;
    // False cancels. The default asks with the print dialog (not in preview).
    virtual bool onPreparePrinting(PrintInfo& info);
    virtual void onBeginPrinting(Dc& dc, PrintInfo& info) {}
    // Before each page; the default ends an unknown-length job after page 1.
    virtual void onPrepareDc(Dc& dc, PrintInfo& info);
    virtual void onPrint(Dc& dc, PrintInfo& info) = 0;
    virtual void onEndPrinting(Dc& dc, PrintInfo& info) {}
    virtual void onEndPrintPreview(Dc& dc, PrintInfo& info) {}
};

// The print dialog (not in preview): false when cancelled. Sets the page
// range and the printer settings.
bool doPreparePrinting(PrintInfo& info);

// What a script fills in the print dialog and in the page set-up.
class PrintDialog : public Window {
public:
    PrintSettings settings;
    bool allPages = true;
    int fromPage = 1;
    int toPage = 1;
    int minPage = 1;
    int maxPage = PrintInfo::kUnknown;
};

// The preview as a script sees it: the pages drawn (at 96 dots per inch).
class PrintPreview : public Window {
public:
    int pageCount() const { return int(pages.size()); }
    const Bitmap& page(int index) const { return pages.at(std::size_t(index)); }
    // The preview's Print button: the view prints through the print dialog.
    bool print();

    std::vector<Bitmap> pages;
    Printable* client = nullptr;
    bool printed = false;
};

// File > Print. False when cancelled or when the job could not be started
// (then a message box says so). A view that is a window and goes while the
// print dialog is open cancels: it is not used again.
bool printDocument(Printable& view);
// File > Print Preview. False when preparing was cancelled, and when the
// preview ended because the view went (then the view is not used again).
bool printPreview(Printable& view);
// File > Print Setup: changes printSettings(); false when cancelled.
bool pageSetup();

// The capabilities of the printer printSettings() names (for layout before
// printing, e.g. margins in device units).
DeviceInfo printerDevice();

} // namespace plat
