/*
 * Implements the geometry and file record of the video image, with a base version of the video
 * source that delivers no picture. Scan grid points become relative image points in the scan
 * rectangle, the six transform coefficients turn those into beam tangents, and the beam code turns
 * tangents into counts. ReadScannerSettings has to run before the beam can be aimed: until then
 * both maximum deflections are 0, so every tangent gives count 0. Load restores rectangle,
 * transform and image, while the ReadPrev methods take only the rectangle from older data.
 */
#include "acquisition/video.h"

#include <cmath>
#include <string>

#include "common/bin_strm.h"
#include "common/regsettings.h"
#include "platform/base/error.h"

const double g_dCountScale = 3.14159265358979323846 / 5898240.0;

namespace {

// Not owned here. Each image copies the pointers in ReadScannerSettings, so a later
// SetApplicationBoards reaches an existing image only when that runs again.
CDacBoard* g_pAppDacBoard = nullptr;
CAdcBoard* g_pAppAdcBoard = nullptr;

constexpr u32 kChunkVersion = 1296;
constexpr int kPrevImageHeaderSize = 34;

} // namespace

CVideoImage::CVideoImage() = default;
CVideoImage::~CVideoImage() = default;

void CVideoImage::GrabGreyFrame(u8*, int, int) {}

void CVideoImage::GetFrameSize(int& width, int& height) {
    width = 0;
    height = 0;
}

int CVideoImage::IsOverlayActive() { return 0; }

void CVideoImage::SetOverlayRect(const plat::Rect&) {}

void CVideoImage::GrabFrame() {}

int CVideoImage::WriteImage(CBinOStream& out) { return m_Image.SaveToStream(out) ? 1 : 0; }

void CVideoImage::SetApplicationBoards(CDacBoard* dac, CAdcBoard* adc) {
    g_pAppDacBoard = dac;
    g_pAppAdcBoard = adc;
}

void CVideoImage::ReadScannerSettings() {
    m_pDacBoard = g_pAppDacBoard;
    m_pAdcBoard = g_pAppAdcBoard;
    // The tests differ on purpose of the defaults: X is inverted only by the exact text
    // "Inverted", whereas Y is inverted by anything except "Normal".
    m_bInvertX = CRegSettings::GetRegString("Peripheral Hardware", "Scanner_X", "Normal", false) == "Inverted";
    m_bInvertY = CRegSettings::GetRegString("Peripheral Hardware", "Scanner_Y", "Inverted", false) != "Normal";
    m_bSwapXY = CRegSettings::GetRegString("Peripheral Hardware", "Scanner_XY", "Normal", false) == "Swapped";
    m_fMaxDeflectionX = CRegSettings::GetRegFloat("Software Settings", "Max_Angle_Deflection_X", 20.0f, false);
    m_fMaxDeflectionY = CRegSettings::GetRegFloat("Software Settings", "Max_Angle_Deflection_Y", 20.0f, false);
}

// The product is an angle in radians: 16384 counts at a maximum of 20 degrees are 10 degrees, or
// 0.1745, with tangent 0.1763. CountFromTangent is the inverse.
double CVideoImage::TanAngleX() const { return std::tan(double(m_nBeamX) * m_fMaxDeflectionX * g_dCountScale); }

double CVideoImage::TanAngleY() const { return std::tan(double(m_nBeamY) * m_fMaxDeflectionY * g_dCountScale); }

namespace {

i32 readAngleSwitches() {
    const int useX = CRegSettings::GetRegInt("Software Settings", "X_Angle_Correction", 1, false);
    const int useY = CRegSettings::GetRegInt("Software Settings", "Y_Angle_Correction", 1, false);
    return (useX ? 1 : 0) | (useY ? 2 : 0);
}

} // namespace

// Both switches off is a valid held value of 0, so only a negative value means not held.
void CVideoImage::HoldAngleSwitches(bool hold) {
    if (!hold)
        m_nHeldSwitches = -1;
    else if (m_nHeldSwitches < 0)
        m_nHeldSwitches = readAngleSwitches();
}

void CVideoImage::UpdateAngleCorrection() {
    const i32 switches = m_nHeldSwitches >= 0 ? m_nHeldSwitches : readAngleSwitches();
    const bool useX = (switches & 1) != 0;
    const bool useY = (switches & 2) != 0;
    const double tx = useX ? TanAngleX() : 0.0;
    const double ty = useY ? TanAngleY() : 0.0;
    // Equal to sqrt(1 + tx² + ty²): tangents 0.3 and 0.4 give 0.5 under the arctangent and a
    // factor of about 1.118. An axis switched off counts as tangent 0, so with both off the factor
    // is 1.
    m_dAngleCorrection = 1.0 / std::cos(std::atan(std::sqrt(tx * tx + ty * ty)));
}

void CVideoImage::ImagePointToTangents(const float point[2], double& tx, double& ty) const {
    const double x = point[0], y = point[1];
    tx = m_T[0] + m_T[2] * x + m_T[3] * y;
    ty = m_T[1] + m_T[4] * x + m_T[5] * y;
}

void CVideoImage::GridPointToImagePoint(const int index[2], const int size[2], float point[2]) const {
    // A grid of one point along an axis has no spacing: its point lies on
    // the rectangle's first edge.
    const float w = m_ScanRect.right - m_ScanRect.left, h = m_ScanRect.bottom - m_ScanRect.top;
    // The last index lands on the far edge: with 5 points from 0.25 to 0.75, index 2 gives 0.5 and
    // index 4 gives 0.75.
    point[0] = size[0] > 1 ? m_ScanRect.left + float(index[0]) * w / float(size[0] - 1) : m_ScanRect.left;
    point[1] = size[1] > 1 ? m_ScanRect.top + float(index[1]) * h / float(size[1] - 1) : m_ScanRect.top;
}

float* CVideoImage::GridPointToObject(float out[2], const int index[2], const int size[2], float distance) const {
    float p[2];
    GridPointToImagePoint(index, size, p);
    const float T0 = float(m_T[0]), T1 = float(m_T[1]), T2 = float(m_T[2]);
    const float T3 = float(m_T[3]), T4 = float(m_T[4]), T5 = float(m_T[5]);
    const float txp = T2 * p[0] + T3 * p[1] + T0;
    const float typ = T4 * p[0] + T5 * p[1] + T1;
    // Tangents of the lower-left corner, the origin of the result. The Y difference below is taken
    // the other way round because image y runs downwards.
    const float txc = T2 * m_ScanRect.left + T3 * m_ScanRect.bottom + T0;
    const float tyc = T4 * m_ScanRect.left + T5 * m_ScanRect.bottom + T1;
    out[0] = (distance + 0.003165f) * (txp - txc);
    out[1] = (distance + 0.006165f) * (tyc - typ);
    return out;
}

// --- file record ------------------------------------------------------------------

void CVideoImage::WriteChunk(CBinOStream& out) {
    // The field order and widths must stay in step with ReadChunk.
    out.WriteChunkBegin(kFormatVersion1296, CHUNK_VIDEO_TRANSFORM, kChunkVersion);
    out.WriteFloat(m_ScanRect.left, false);
    out.WriteFloat(m_ScanRect.top, false);
    out.WriteFloat(m_ScanRect.right, false);
    out.WriteFloat(m_ScanRect.bottom, false);
    out.WriteU32(u32(m_bTransformValid));
    for (double t : m_T) out.WriteDouble(t);
    out.WriteChunkEnd();
    out.WriteChunkTail();
}

void CVideoImage::Save(CBinOStream& out) {
    WriteChunk(out);
    WriteImage(out);
    out.WriteChunkTail();
}

void CVideoImage::ReadChunk(CBinIStream& in) {
    // The version word is always 32 bits here, also in first-generation files.
    in.ReadChunkBegin32(CHUNK_VIDEO_TRANSFORM, i32(kChunkVersion));
    // Everything is read into locals and assigned only after ReadChunkEnd, so an exception from a
    // read leaves the members as they were.
    ScanRect rect;
    rect.left = in.ReadFloat(false);
    rect.top = in.ReadFloat(false);
    rect.right = in.ReadFloat(false);
    rect.bottom = in.ReadFloat(false);
    const u32 valid = in.ReadU32();
    double t[6];
    for (double& v : t) v = in.ReadDouble();
    in.ReadChunkEnd();
    m_ScanRect = rect;
    m_bTransformValid = i32(valid);
    for (int i = 0; i < 6; ++i) m_T[i] = t[i];
}

void CVideoImage::ReadImage(CBinIStream& in, int convert) {
    // Seeking first lets the image be read again later, independent of where the stream stands,
    // once Load has noted the position.
    in.Seek(m_nImagePosition);
    if (m_Image.LoadFromStream(in) && convert) m_Image.ConvertToGrey();
}

void CVideoImage::Load(CBinIStream& in) {
    ReadChunk(in);
    m_nImagePosition = in.GetPosition();
    ReadImage(in, 1);
    in.SkipChunkTail();
}

void CVideoImage::ReadPrevHeader(CBinIStream& in) { in.Skip(kPrevImageHeaderSize); }

void CVideoImage::ReadPrevRectangle(CBinIStream& in) {
    const i16 left = in.ReadI16(false);
    const i16 top = in.ReadI16(false);
    const i16 right = in.ReadI16(false);
    const i16 bottom = in.ReadI16(false);
    in.ReadI16();   // not used
    const i16 width = in.ReadI16();
    const i16 height = in.ReadI16();
    // The window is relative to the image size read from the file: a size
    // that is not positive would make the rectangle infinite or undefined.
    if (width <= 0 || height <= 0) plat::throwId(kErrFileCorrupted);
    // Pixels become fractions of the image size: left 160 in a width of 640 gives 0.25.
    m_ScanRect.left = float(left) / float(width);
    m_ScanRect.top = float(top) / float(height);
    m_ScanRect.right = float(right) / float(width);
    m_ScanRect.bottom = float(bottom) / float(height);
}
