#pragma once
// Shared by the export tests: one small area scan of the plate, made once per
// test process through the program's commands, and a copy of it opened in
// presentation mode for every test (so that no test sees another's band
// edits); and the outside readers that check what the exports wrote.
#include <gtest/gtest.h>

#include <string>

#include "app/tavdoc.h"
#include "e2e/support/station.h"
#include "support/ppm.h"

class ScannedFileTest : public StationTest {
protected:
    static constexpr short kNx = 5, kNy = 4;

    void SetUp() override;

    CTavDoc* doc = nullptr;         // the opened copy of the scan
    plat::View* area = nullptr;     // its area view
    std::string opened;             // the copy's path

private:
    void Scan(const std::string& path);
    void OpenCopy();
};

namespace e2e {

// Succeeds when `tool` is on the path; otherwise a failure that names the
// package to install.
::testing::AssertionResult HaveTool(const std::string& tool, const std::string& package);
// Runs a shell command; its standard output into `out` when given.
bool Run(const std::string& command, std::string* out = nullptr);
std::string ReadText(const std::string& path);
// The text of a PDF file as pdftotext lays it out.
std::string PdfText(const std::string& pdf);
// A picture file of one of the export formats (by its extension) decoded
// to RGB by ImageMagick (Ghostscript for EPS, Pillow for Photoshop files);
// false when the reader refuses it.
bool DecodePicture(const std::string& file, testsupport::RgbPicture& out);
// The number of distinct colours of a picture (a blank one has one).
int ColourCount(const testsupport::RgbPicture& picture);

} // namespace e2e
