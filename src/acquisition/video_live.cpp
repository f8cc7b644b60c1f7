// The live video: the capture board (or a still picture), frame grabs and
// the calibration of the scanner against the camera picture.
#include <cstdio>
#include <cstring>
#include <string>

#include "acquisition/acq_msg_ids.h"
#include "acquisition/video.h"
#include "common/bin_strm.h"
#include "common/regsettings.h"
#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/devices/lebytes.h"
#include "platform/devices/video.h"
#include "platform/system/paths.h"
#include "platform/base/ui_services.h"

namespace {

constexpr int kStillWidth = 768, kStillHeight = 576;
constexpr int kCinemaWidth = 720, kCinemaHeight = 540;

// The largest side of a board's frame. The boards digitise a television
// picture (768 x 576 at most, the first board adding two columns); a board
// that states more is out of order, and a frame of what it can state
// (65535 x 65535) would be a buffer of 4 GB.
constexpr int kMaxBoardFrameSide = 2048;

void reportNotSaved() { plat::messageBoxId(msgid::kBitmapNotSaved, plat::mb::Ok | plat::mb::IconExclamation); }

// The frame size the board states, or false (the user told) when it is
// larger than a board can give.
bool boardFrameSize(plat::VideoLibrary& lib, int& width, int& height) {
    // The mask leaves a value from 0 to 65535, so neither side can be negative and one upper limit
    // is enough. A size of 0 passes here.
    width = lib.frameSize(0) & 0xFFFF;
    height = lib.frameSize(1) & 0xFFFF;
    if (width <= kMaxBoardFrameSide && height <= kMaxBoardFrameSide) return true;
    plat::messageBox(plat::formatMessageId(msgid::kVideoFrameTooLarge, {std::to_string(width), std::to_string(height),
                                                                       std::to_string(kMaxBoardFrameSide)}),
                     plat::mb::Ok | plat::mb::IconExclamation);
    return false;
}

} // namespace

CLiveVideo::CLiveVideo() = default;
CLiveVideo::~CLiveVideo() = default;

// Settles m_nBoardType, on which the other video methods branch. The registry chooses the board, a
// failed start falls back to kBoardNone, and the output timing is measured at the end in either
// case.
void CLiveVideo::InitVideo() {
    ReadScannerSettings();
    const int active = CRegSettings::GetRegInt("Computer Hardware", "Video_Active", 0, false);
    const std::string board = CRegSettings::GetRegString("Computer Hardware", "Video_Board", "VID_NONE", false);
    // The active flag is tested along with the name, so a board that is switched off raises no
    // message even when its name is unknown.
    if (board == "VID_NONE" || active == 0) {
        m_nBoardType = kBoardNone;
    } else if (board == "VID_WIN_TV") {
        m_nBoardType = kBoardWinTv;
    } else if (board == "VID_CINEMA_PRO") {
        m_nBoardType = kBoardCinemaPro;
    } else {
        plat::messageBoxId(msgid::kVideoUnknownBoard, plat::mb::Ok | plat::mb::IconExclamation);
        m_nBoardType = kBoardNone;
    }
    const int keyColor = CRegSettings::GetRegInt("Video", "KeyColor", 253, false);
    const std::string inputText = CRegSettings::GetRegString("Video", "Input", "Channel_A", false);
    const int input = inputText == "Channel_B" ? 1 : inputText == "TV" ? 2 : 0;

    if (m_nBoardType != kBoardNone) {
        plat::VideoLibrary& lib = plat::videoLibrary();
        if (lib.openBoard()) {
            lib.setupStep(319, 0, 0);
            lib.selectInput(input);
            lib.setupStep(306, 0, 0);
            lib.setupStep(7, 0, 0);
            // The cast keeps the low 16 bits of the registry value: 253 stays 253, and 65789
            // (65536 + 253) gives 253 too.
            lib.setKeyColor(i32(u16(keyColor)));
            m_bOverlayActive = 1;
        } else {
            plat::messageBoxId(msgid::kVideoInitFailed, plat::mb::Ok | plat::mb::IconExclamation);
            // Dropping to kBoardNone keeps the later methods away from a library whose board did
            // not open, and lets the next block load the still picture. That block is therefore a
            // separate test and not an else.
            m_nBoardType = kBoardNone;
        }
    }
    if (m_nBoardType == kBoardNone) {
        const std::string still = CRegSettings::GetRegString("Video", "LiveVideoSimulation", "", false);
        if (!still.empty() && m_Image.LoadWithDialog(still)) m_Image.ConvertToGrey();
    }

    const double a = MeasureOutputTime();
    const double b = MeasureOutputTime();
    // The smaller of the two measurements counts, so a single run that was held up does not spoil
    // the value. The floor below keeps it above zero even when the measurement gives 0.
    m_dMsPerOutput = a < b ? a : b;
    if (m_dMsPerOutput < 0.0001) m_dMsPerOutput = 0.0001;
}

void CLiveVideo::CloseVideo() {
    if (m_nBoardType != kBoardNone) plat::videoLibrary().closeBoard();
}

void CLiveVideo::HideOverlay() {
    if (m_nBoardType != kBoardNone) plat::videoLibrary().hideOverlay();
}

void CLiveVideo::StopOverlay() {
    if (m_nBoardType != kBoardNone) plat::videoLibrary().stopOverlay();
}

void CLiveVideo::RefreshLive() {
    if (m_nBoardType == kBoardWinTv) plat::videoLibrary().refreshLive();
}

// InitVideo sets the flag once the board has opened. Hiding, stopping or closing does not clear it
// here, so the answer does not tell whether the overlay is on the screen at this moment.
int CLiveVideo::IsOverlayActive() { return m_bOverlayActive; }

void CLiveVideo::SetOverlayRect(const plat::Rect& rect) {
    // The rectangle is stored before the board test, so it is remembered without a board too.
    // GrabFrame relies on it to put the overlay back.
    m_OverlayRect = rect;
    if (m_nBoardType == kBoardNone) return;
    HideOverlay();
    plat::videoLibrary().placeOverlay(rect.left, rect.top, rect.width(), rect.height(), 1);
}

// Without a board the answer is the fixed still size, whatever picture was loaded. When the board
// states too large a frame, the user is told and both sides come back as 0, which callers must
// expect.
void CLiveVideo::GetFrameSize(int& width, int& height) {
    if (m_nBoardType == kBoardNone) {
        width = kStillWidth;
        height = kStillHeight;
        return;
    }
    int boardWidth = 0, boardHeight = 0;
    if (!boardFrameSize(plat::videoLibrary(), boardWidth, boardHeight)) {
        width = height = 0;
        return;
    }
    const int w = boardWidth - 2;
    // Drops two columns, then rounds down to a multiple of four: 770 gives 768, and 769 gives 767
    // and then 764. A board width of 2 or less gives 0.
    width = w > 0 ? w / 4 * 4 : 0;
    height = boardHeight;
}

// Checks a packed bitmap (header, colour table, rows) and scales it into m_Image at the requested
// size, whatever size the capture has. A capture that fails the checks leaves m_Image as it was.
bool CLiveVideo::FillImageFromPacked(const std::vector<u8>& packed, int width, int height) {
    // The capture is outside input: its header must describe an
    // uncompressed 8-bit picture whose colour table and rows lie inside it.
    if (packed.size() < sizeof(plat::BitmapInfoHeader)) return false;
    // The header is copied out because a byte buffer need not be aligned for the structure.
    plat::BitmapInfoHeader h;
    std::memcpy(&h, packed.data(), sizeof h);
    if (h.biSize != sizeof h || h.biBitCount != 8 || h.biCompression != 0 || h.biWidth <= 0 || h.biHeight == 0 ||
        h.biWidth > plat::kMaxDibSide || h.biHeight > plat::kMaxDibSide || -h.biHeight > plat::kMaxDibSide)
        return false;
    // The rows start after the header and the colour table, which takes four bytes an entry: with
    // the 40-byte header and 256 colours, at byte 1064.
    const std::size_t headerBytes = sizeof h + 4 * std::size_t(CDIB::GetNumColorsOf(&h));
    // A negative height marks a picture stored top row first, so the size is computed from its
    // magnitude. Bitmap rows are padded to four bytes: 766 pixels take 768.
    const std::size_t area = plat::dibStride(h.biWidth, 8) * std::size_t(h.biHeight < 0 ? -h.biHeight : h.biHeight);
    // The first test must come first: the sizes are unsigned, and the subtraction would wrap round
    // to a huge number if the headers were longer than the capture.
    if (headerBytes > packed.size() || packed.size() - headerBytes < area) return false;

    // The temporary picture only reads the capture.
    std::vector<u8> copy(packed);
    // Declared after the copy it points into, so it is destroyed before that memory is released.
    CDIB captured;
    if (!captured.Attach(copy.data(), copy.data() + headerBytes, headerBytes, area)) return false;
    if (!m_Image.Create(width, height)) return false;
    m_Image.ResampleFrom(captured);
    return true;
}

// Refreshes m_Image from the board. Without a board it does nothing, and the still picture loaded
// by InitVideo stays in place.
void CLiveVideo::GrabFrame() {
    if (m_nBoardType == kBoardNone) return;
    plat::VideoLibrary& lib = plat::videoLibrary();
    if (m_nBoardType == kBoardWinTv) {
        int width = 0, height = 0;
        if (!boardFrameSize(lib, width, height)) return;
        // Only the two extra columns go, so 770 becomes 768. Unlike GetFrameSize, this does not
        // round to a multiple of four.
        width -= 2;
        lib.setCaptureFormat(width, height, 3);
        lib.freeze();
        const std::vector<u8> packed = lib.captureDib(0, 0, width, height, 2, 0);
        if (packed.empty()) {
            reportNotSaved();
            return;
        }
        // The pixels are already in the packed buffer, so the live picture can run on while they
        // are checked and scaled.
        lib.resume();
        if (!FillImageFromPacked(packed, width, height)) reportNotSaved();
        return;
    }
    // The second board captures what lies under its overlay: move the
    // overlay out of the way for the capture and put it back afterwards.
    const plat::Rect saved = m_OverlayRect;
    SetOverlayRect(plat::Rect(0, 0, 728, 540));
    lib.setCaptureFormat(kCinemaWidth, kCinemaHeight, 0);
    lib.freeze();
    const std::vector<u8> packed = lib.captureDib(0, 0, kCinemaWidth, kCinemaHeight, 2, 0);
    if (packed.empty()) {
        reportNotSaved();
    } else {
        lib.resume();
        // The header is narrowed from 720 to 717 pixels without moving any data. A row of 717
        // bytes is still padded to 720, so the rows stay aligned; taking off a fourth column would
        // make it 716 and shift them.
        if (FillImageFromPacked(packed, kCinemaWidth, kCinemaHeight))
            m_Image.GetHeader()->biWidth = kCinemaWidth - 3;   // rows keep their stride
        else
            reportNotSaved();
    }
    SetOverlayRect(saved);
}

// Writes m_Image to the stream, after a fresh grab when there is a board. Returns 1 on success, or
// 0 once the user has been told.
int CLiveVideo::WriteImage(CBinOStream& out) {
    if (m_nBoardType != kBoardNone) GrabFrame();
    if (!m_Image.SaveToStream(out)) {
        reportNotSaved();
        return 0;
    }
    return 1;
}

// Fills a buffer that must hold width * height bytes, with no padding between rows. On failure the
// user is told, and rows copied before the failure stay in the buffer.
void CLiveVideo::GrabGreyFrame(u8* buffer, int width, int height) {
    if (!buffer || width <= 0 || height <= 0) return;
    if (m_nBoardType == kBoardNone) {
        // Without a board the buffer gets a grey ramp that repeats every 256 columns: column 255
        // is 255, column 256 is 0 and column 300 is 44.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) buffer[std::size_t(y) * std::size_t(width) + std::size_t(x)] = u8(x % 256);
        return;
    }
    // The library writes the frame to a file: a new private file each time,
    // removed again once it has been read.
    const std::string path = plat::createPrivateTempFile("vdo_temp");
    if (path.empty()) {
        reportNotSaved();
        return;
    }
    plat::VideoLibrary& lib = plat::videoLibrary();
    lib.setCaptureFormat(width, height, 3);
    bool ok = lib.saveBitmap(path, 0, 0, width, height, 2, 0) > 0;
    if (ok) {
        CDIB frame;
        // Errors thrown while reading end here, so that the temporary file is still removed below.
        try {
            CBinIStream in(path);
            ok = in.IsOpen() && frame.LoadFromStream(in);
        } catch (const plat::ErrorId&) {
            ok = false;
        }
        // Only a picture of the requested size is copied, row by row in the
        // order the bitmap stores them (bottom row first).
        ok = ok && frame.GetWidth() == width && (frame.GetHeight() == height || frame.GetHeight() == -height);
        if (ok) {
            for (int r = 0; r < height; ++r) {
                // With 576 rows, r = 0 asks for row 575 and r = 575 for row 0.
                const u8* row = frame.GetPixelAddress(0, height - 1 - r);
                if (!row) {
                    ok = false;
                    break;
                }
                // Copies width bytes and not the stride, which leaves the bitmap's row padding
                // behind.
                std::memcpy(buffer + std::size_t(r) * std::size_t(width), row, std::size_t(width));
            }
        }
    }
    // The stream has gone out of scope by now, so the file is closed. This line is reached after
    // success and failure alike.
    std::remove(path.c_str());
    if (!ok) reportNotSaved();
}

// --- calibration --------------------------------------------------------------------

void CLiveVideo::ResetCalibration() {
    m_nCalibCount = 0;
    for (double& s : m_dCalibSums) s = 0.0;
    m_bBeamMoved = 1;
}

// Adds one point's terms to the running least-squares sums, or takes them out again with sign -1.
// The points themselves are not kept, so a removal must pass the same values as the addition.
void CLiveVideo::AddToSums(double x, double y, double tx, double ty, double sign) {
    double* s = m_dCalibSums;
    s[kSumX] += sign * x;
    s[kSumY] += sign * y;
    s[kSumXX] += sign * (x * x);
    s[kSumXY] += sign * (x * y);
    s[kSumYY] += sign * (y * y);
    s[kSumTx] += sign * tx;
    s[kSumXTx] += sign * (x * tx);
    s[kSumYTx] += sign * (y * tx);
    s[kSumTy] += sign * ty;
    s[kSumXTy] += sign * (x * ty);
    s[kSumYTy] += sign * (y * ty);
}

// Pairs a clicked picture point with the tangents of the beam's present angles, so the beam must
// still stand where the click was made. The transform is solved anew after each click.
void CLiveVideo::AddCalibrationPoint(const float point[2]) {
    const double tx = TanAngleX(), ty = TanAngleY();
    if (!m_bBeamMoved && m_nCalibCount > 0) {
        // The beam has not been stepped: this click corrects the last one.
        AddToSums(m_fLastCalibPoint[0], m_fLastCalibPoint[1], m_dLastCalibTx, m_dLastCalibTy, -1.0);
    } else {
        ++m_nCalibCount;
    }
    AddToSums(point[0], point[1], tx, ty, 1.0);
    m_fLastCalibPoint[0] = point[0];
    m_fLastCalibPoint[1] = point[1];
    m_dLastCalibTx = tx;
    m_dLastCalibTy = ty;
    SolveCalibration();
    m_bBeamMoved = 0;
}

// Fits tx = T[0] + T[2]*x + T[3]*y and ty = T[1] + T[4]*x + T[5]*y by least squares. Three points
// or more give the full fit; two points, or points on one line, fall back to a fit of each axis
// alone. Readers of m_T must check m_bTransformValid first.
void CLiveVideo::SolveCalibration() {
    const double* s = m_dCalibSums;
    const double n = m_nCalibCount;
    if (m_nCalibCount >= 3) {
        const double a = n, b = s[kSumX], c = s[kSumY], d = s[kSumXX], e = s[kSumXY], f = s[kSumYY];
        // Adjugate of the symmetric matrix [[a b c] [b d e] [c e f]].
        const double A00 = d * f - e * e, A01 = c * e - b * f, A02 = b * e - c * d;
        const double A11 = a * f - c * c, A12 = b * c - a * e, A22 = a * d - b * b;
        // The points (0,0), (1,0), (0,1) give 3*1 + 1*(-1) + 1*(-1) = 1. The points (0,0), (1,1),
        // (2,2) lie on one line and give 0, which leads to the fit below.
        const double det = a * A00 + b * A01 + c * A02;
        if (det != 0.0) {
            auto solve = [&](double r0, double r1, double r2, double& u0, double& u1, double& u2) {
                u0 = (A00 * r0 + A01 * r1 + A02 * r2) / det;
                u1 = (A01 * r0 + A11 * r1 + A12 * r2) / det;
                u2 = (A02 * r0 + A12 * r1 + A22 * r2) / det;
            };
            solve(s[kSumTx], s[kSumXTx], s[kSumYTx], m_T[0], m_T[2], m_T[3]);
            solve(s[kSumTy], s[kSumXTy], s[kSumYTy], m_T[1], m_T[4], m_T[5]);
            m_bTransformValid = 1;
            return;
        }
    }
    if (m_nCalibCount >= 2) {
        // Each axis alone.
        const double detA = n * s[kSumXX] - s[kSumX] * s[kSumX];
        if (detA == 0.0) {
            m_bTransformValid = 0;
            return;
        }
        m_T[0] = (s[kSumXX] * s[kSumTx] - s[kSumX] * s[kSumXTx]) / detA;
        m_T[2] = (n * s[kSumXTx] - s[kSumX] * s[kSumTx]) / detA;
        // The cross term is zero: this fit takes the scanner's axes to run parallel to the
        // picture's.
        m_T[3] = 0.0;
        const double detB = n * s[kSumYY] - s[kSumY] * s[kSumY];
        // Points at one height cannot fix the y axis. The x terms of m_T have been overwritten by
        // now, so the flag must mark the whole transform invalid.
        if (detB == 0.0) {
            m_bTransformValid = 0;
            return;
        }
        m_T[1] = (s[kSumYY] * s[kSumTy] - s[kSumY] * s[kSumYTy]) / detB;
        m_T[5] = (n * s[kSumYTy] - s[kSumY] * s[kSumTy]) / detB;
        m_T[4] = 0.0;
        m_bTransformValid = 1;
        return;
    }
    m_bTransformValid = 0;
}
