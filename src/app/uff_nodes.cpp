// Universal-file header (151), units (164) and nodes (15 or 2411). A node's
// position comes from the scan geometry, or from a 3-D coordinates file of the
// geometry partner program when the user asks for it.
#include <cmath>
#include <cstring>

#include "app/tavdoc.h"
#include "app/uff.h"
#include "app/appservices.h"
#include "acquisition/video.h"
#include "common/kestapp.h"
#include "common/utils.h"
#include "platform/base/text.h"
#include "platform/system/binaryfile.h"
#include "platform/ui/modal.h"

namespace {

constexpr int IDS_GEOMETRY_MISSING = 6046;
constexpr int IDS_GEOMETRY_FORMAT = 6047;
// The header's bytes 10 and 11 must state the record length 18, or the file is refused. Records
// start right after these 512 bytes.
constexpr i64 kGeometryHeader = 512;
// One record holds three little-endian floats at offsets 0, 4 and 8, then the pixel column at 12
// and the row at 14. The last two bytes are stepped over unread.
constexpr size_t kGeometryRecord = 18;
constexpr const char* kProgram = "Kestrin GmbH TAV320";

// Built byte by byte, so neither the host's byte order nor the alignment of p matters: the bytes
// 0x12 0x00 give 18.
u16 le16(const u8* p) { return u16(p[0] | (p[1] << 8)); }
float leFloat(const u8* p) {
    const u32 bits = u32(p[0]) | (u32(p[1]) << 8) | (u32(p[2]) << 16) | (u32(p[3]) << 24);
    float f;
    // Copying the bits keeps clear of the undefined behaviour of reading an integer through a
    // float pointer.
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// The default size stands when there are no application services or no live video. GetFrameSize
// may overwrite it with an unusable size, so the caller still has to test the result.
void frameSize(int& width, int& height) {
    width = 768;
    height = 576;
    if (CAppServices* app = GetAppServices())
        if (CVideoImage* video = app->GetLiveVideo()) video->GetFrameSize(width, height);
}

} // namespace

void CUnvExport::WriteUnvHeader(std::ostream& out) {
    using namespace unv;
    std::string measured = FormatDate(m_Doc.m_Time, ':');
    const std::string now = FormatDate(nowSeconds(), ':');
    // A document without a measuring time takes the export time, so the date line is not left
    // blank.
    if (measured.empty()) measured = now;
    out << Delimiter() << Int(151, 6) << kEol;
    out << kEol;
    out << "  NONE" << kEol;
    out << kProgram << kEol;
    out << measured << kEol;
    out << "Never     Never     " << kEol;
    out << kProgram << kEol;
    out << now << kEol;
    out << Delimiter();
    // The delimiter just written closes dataset 151 and this one opens 164. Both are needed, since
    // every dataset stands between its own pair.
    out << Delimiter() << Int(164, 6) << kEol;
    out << "         1" << "METRIC_ABS_(SI)     " << "         2" << kEol;
    // Length, force and temperature factors of 1 declare plain SI units, so the node coordinates
    // must be in metres. The next line is the temperature offset, 273.15.
    out << "  1.00000000000000000E+00  1.00000000000000000E+00  1.00000000000000000E+00" << kEol;
    out << "  2.73149999999999960E+02" << kEol;
    out << Delimiter();
}

void CUnvExport::WriteUnvNodes15(std::ostream& out, i32* b3d) { writeNodes(out, b3d, false); }
void CUnvExport::WriteUnvNodes2411(std::ostream& out, i32* b3d) { writeNodes(out, b3d, true); }

// Needs the mask from BuildUnvElementMask, and must run before the cells are written, because a
// point without 3-D coordinates is taken out of the mask here. b3d goes in as the wish and comes
// out as what was done: any trouble with the geometry file clears it, and the nodes are written on
// the plane.
void CUnvExport::writeNodes(std::ostream& out, i32* b3d, bool doublePrecision) {
    using namespace unv;
    out << Delimiter() << Int(doublePrecision ? 2411 : 15, 6) << kEol;

    std::unique_ptr<plat::BinaryFile> geometry;
    int width = 0, height = 0;
    if (*b3d) {
        const std::string path = CKestApp::GetRegString("UFF", "Gemora", "", true);
        geometry = std::make_unique<plat::BinaryFile>(path, plat::BinaryFile::Mode::Read);
        u8 header[kGeometryHeader] = {};
        if (path.empty() || !geometry->isOpen()) {
            plat::messageBox(plat::formatMessageId(IDS_GEOMETRY_MISSING, {path}), plat::mb::Ok | plat::mb::IconExclamation);
            *b3d = 0;
            geometry.reset();
        } else if (geometry->read(header, sizeof header) != sizeof header || le16(header + 10) != kGeometryRecord) {
            plat::messageBox(plat::formatMessageId(IDS_GEOMETRY_FORMAT, {path}), plat::mb::Ok | plat::mb::IconExclamation);
            *b3d = 0;
            geometry.reset();
        }
        if (*b3d) frameSize(width, height);
        // Without a picture (a board refused for the frame it states) no
        // point has a pixel to look up: the nodes stay on the plane.
        if (*b3d && (width <= 0 || height <= 0)) {
            *b3d = 0;
            geometry.reset();
        }
    }

    const CUffOptions& o = m_Doc.m_UffOptions;
    const CScanPoints& grid = m_Doc.m_Grid;
    const i32 nx = grid.GetNx(), ny = grid.GetNy();
    const int size[2] = {nx, ny};
    std::vector<u16>& mask = m_Doc.m_ElementMask;
    // The file offset at which the next search starts. It moves only forward, so the records must
    // stand in the order of this loop, row by row. After a match in the very first record it is
    // 512 + 18 = 530.
    i64 search = kGeometryHeader;
    for (i32 y = 0; y < ny; ++y) {
        for (i32 x = 0; x < nx; ++x) {
            const i32 i = y * nx + x;
            // The size test also covers a mask that was not built: no node is written then,
            // instead of reading past its end.
            if (size_t(i) >= mask.size() || !(mask[size_t(i)] & 0x1)) continue;
            const int index[2] = {x, y};
            float plane[2];
            m_Doc.m_pVideoImage->GridPointToObject(plane, index, size, o.Distance);
            float X = plane[0], Y = plane[1], Z = 0.0f;
            if (*b3d && geometry) {
                float uv[2];
                // The geometry file knows points by camera pixel, not by grid index, so the image
                // fractions are scaled by the frame size to get the search key.
                m_Doc.m_pVideoImage->GridPointToImagePoint(index, size, uv);
                // A scan rectangle far outside the image (a damaged file's)
                // gives the image's last pixel, not an overflowing conversion.
                const u16 column = u16(ClampToInt(float(width) * uv[0] + 0.5f, 0, 0xFFFF));
                const u16 row = u16(ClampToInt(float(height) * uv[1] + 0.5f, 0, 0xFFFF));
                const u16 found = FindGeometryPoint(*geometry, &search, column, row, &X, &Y, &Z);
                if (!(found & 0x1)) {
                    // Clearing the mask as well as skipping the node keeps later cells from naming
                    // a node number that is not in the file.
                    DropPoint(i);
                    continue;
                }
            }
            float c[3];
            // Turns the axes so that the normal of the scan plane, Z, falls on the chosen
            // vibration axis. Both exchanges are cyclic and keep the system right-handed: the
            // plane point (0.1, 0.2, 0) becomes (0, 0.1, 0.2) for direction 0.
            switch (o.Vibration_direction) {
            case 0: c[0] = Z, c[1] = X, c[2] = Y; break;
            case 1: c[0] = Y, c[1] = Z, c[2] = X; break;
            default: c[0] = X, c[1] = Y, c[2] = Z; break;
            }
            // The node number is the grid index plus 1 in both formats, with gaps at points left
            // out; cellNodes counts the same way. Dataset 2411 takes two lines for a node, 15
            // takes one.
            if (doublePrecision) {
                out << Int(i + 1, 10) << Int(1, 10) << Int(1, 10) << Int(11, 10) << kEol;
                out << E25(c[0]) << E25(c[1]) << E25(c[2]) << kEol;
            } else {
                out << Int(i + 1, 10) << Int(0, 10) << Int(0, 10) << Int(11, 10) << E13(c[0]) << E13(c[1]) << E13(c[2])
                    << kEol;
            }
        }
    }
    out << Delimiter();
}

u16 CUnvExport::FindGeometryPoint(plat::BinaryFile& file, i64* pos, u16 column, u16 row, float* x, float* y,
                                  float* z) {
    const i64 length = file.size();
    // A failed seek answers like a missing record, so the caller drops the point.
    if (length < 0 || !file.seek(*pos)) return 0xE;
    // Only whole records count: a partial record at the end is no record.
    while (length - file.tell() >= i64(kGeometryRecord)) {
        u8 r[kGeometryRecord];
        if (file.read(r, sizeof r) != sizeof r) {
            plat::messageBox(plat::formatC("End of file: %ld", long(0)), plat::mb::Ok | plat::mb::IconExclamation);
            return 0xE;
        }
        if (le16(r + 12) != column || le16(r + 14) != row) continue;
        // The file has millimetres, the export metres: 250 becomes 0.25. The outputs and pos are
        // written only after a record passes every test, so a failed search leaves the next one
        // starting where this one did.
        const float mm[3] = {leFloat(r), leFloat(r + 4), leFloat(r + 8)};
        // Coordinates that are no numbers would go into the export as they
        // stand: such a record counts as none.
        if (!std::isfinite(mm[0]) || !std::isfinite(mm[1]) || !std::isfinite(mm[2])) continue;
        *pos = file.tell();
        *x = mm[0] * 0.001f;
        *y = mm[1] * 0.001f;
        *z = mm[2] * 0.001f;
        return 0xF;
    }
    return 0xE;
}

// ------------------------------------------------------------------- cells

void CUnvExport::BuildUnvElementMask() {
    // Bit 0x1 stands for the point itself, 0x2 for its right neighbour, 0x4 for the diagonal one
    // and 0x8 for the one in the next row. Together they describe the cell whose first corner is
    // this point.
    const CScanPoints& grid = m_Doc.m_Grid;
    const i32 nx = grid.GetNx(), ny = grid.GetNy();
    std::vector<u16>& mask = m_Doc.m_ElementMask;
    // Refills the whole mask, which also brings back points dropped by an earlier export.
    mask.assign(size_t(std::max(0, nx * ny)), 0);
    const auto valid = [&](i32 x, i32 y) { return (grid.GetStatus(y * nx + x) & SPS_VALID) != 0; };
    for (i32 y = 0; y < ny; ++y) {
        for (i32 x = 0; x < nx; ++x) {
            u16 w = valid(x, y) ? 0x1 : 0;
            // Points of the last column and row begin no cell and keep at most bit 0x1, so
            // cellNodes finds nothing there.
            if (x < nx - 1 && y < ny - 1) {
                if (valid(x + 1, y)) w |= 0x2;
                if (valid(x + 1, y + 1)) w |= 0x4;
                if (valid(x, y + 1)) w |= 0x8;
            }
            mask[size_t(y * nx + x)] = w;
        }
    }
}

// A point is a corner of up to four cells, so its bit goes in each. With nx = 5, point 7 loses 0x1
// in entry 7, 0x2 in 6, 0x4 in 1 and 0x8 in 2.
void CUnvExport::DropPoint(i32 i) {
    std::vector<u16>& mask = m_Doc.m_ElementMask;
    const i32 nx = m_Doc.m_Grid.GetNx();
    if (nx <= 0 || i < 0 || size_t(i) >= mask.size()) return;
    const i32 x = i % nx, y = i / nx;
    const auto clear = [&](i32 cx, i32 cy, u16 bit) {
        // Without the test, column -1 would hit the last entry of the row before. No upper test is
        // needed, as no index here exceeds i.
        if (cx >= 0 && cy >= 0) mask[size_t(cy * nx + cx)] &= u16(~bit);
    };
    clear(x, y, 0x1);
    clear(x - 1, y, 0x2);
    clear(x - 1, y - 1, 0x4);
    clear(x, y - 1, 0x8);
}

std::vector<i64> CUnvExport::cellNodes(i32 i) const {
    const i32 nx = m_Doc.m_Grid.GetNx();
    const i32 x = i % nx, y = i / nx;
    // Node numbers from 1, in order round the cell so that its outline does not cross itself. With
    // nx = 5 and i = 7 they are 8, 9, 14 and 13.
    const i64 a = i + 1, b = i + 2, c = i64(y + 1) * nx + x + 2, d = i64(y + 1) * nx + x + 1;
    // Three valid corners still make a triangle: 0xD lacks the right neighbour and gives a, c, d.
    // Fewer than three give no cell.
    switch (m_Doc.m_ElementMask[size_t(i)] & 0xF) {
    case 0xF: return {a, b, c, d};
    case 0xE: return {b, c, d};
    case 0xD: return {a, c, d};
    case 0xB: return {a, b, d};
    case 0x7: return {a, b, c};
    default: return {};
    }
}

void CUnvExport::WriteUnvElements(std::ostream& out) {
    using namespace unv;
    // Compatible selects how cells are exported: 0 writes elements here, any other value writes
    // trace lines in WriteUnvTraceLines.
    if (m_Doc.m_UffOptions.Compatible != 0) return;
    const i32 nx = m_Doc.m_Grid.GetNx(), ny = m_Doc.m_Grid.GetNy();
    out << Delimiter() << Int(2412, 6) << kEol;
    for (i32 y = 0; y + 1 < ny; ++y) {
        for (i32 x = 0; x + 1 < nx; ++x) {
            const i32 i = y * nx + x;
            const std::vector<i64> nodes = cellNodes(i);
            if (nodes.empty()) continue;
            // Type 94 is the linear thin-shell quadrilateral, 91 the triangle. The element number
            // is that of the cell's first corner, so skipped cells leave gaps.
            out << Int(i + 1, 10) << Int(nodes.size() == 4 ? 94 : 91, 10) << Int(1, 10) << Int(1, 10) << Int(7, 10)
                << Int(i64(nodes.size()), 10) << kEol;
            for (i64 n : nodes) out << Int(n, 10);
            out << kEol;
        }
    }
    out << Delimiter();
}

void CUnvExport::WriteUnvTraceLines(std::ostream& out) {
    using namespace unv;
    if (m_Doc.m_UffOptions.Compatible == 0) return;
    const i32 nx = m_Doc.m_Grid.GetNx(), ny = m_Doc.m_Grid.GetNy();
    for (i32 y = 0; y + 1 < ny; ++y) {
        for (i32 x = 0; x + 1 < nx; ++x) {
            const i32 i = y * nx + x;
            const std::vector<i64> nodes = cellNodes(i);
            if (nodes.empty()) continue;
            out << Delimiter() << Int(82, 6) << kEol;
            // The count includes the closing 0 that lifts the pen, so a cell of four corners
            // states 5 entries.
            out << Int(i + 1, 10) << Int(i64(nodes.size()) + 1, 10) << Int(7, 10) << kEol;
            out << "NONE" << kEol;
            for (i64 n : nodes) out << Int(n, 10);
            out << Int(0, 10) << kEol;
            out << Delimiter();
        }
    }
}
