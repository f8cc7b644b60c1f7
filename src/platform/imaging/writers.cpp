#include "platform/imaging/writers.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

namespace plat::imaging {
namespace {

class Bytes {
public:
    void u8v(unsigned v) { b_.push_back(u8(v)); }
    void le16(unsigned v) { u8v(v & 0xFF); u8v((v >> 8) & 0xFF); }
    void le32(u32 v) { le16(v & 0xFFFF); le16(v >> 16); }
    void be16(unsigned v) { u8v((v >> 8) & 0xFF); u8v(v & 0xFF); }
    void be32(u32 v) { be16(v >> 16); be16(v & 0xFFFF); }
    void zeros(std::size_t n) { b_.insert(b_.end(), n, 0); }
    void bytes(const u8* p, std::size_t n) { b_.insert(b_.end(), p, p + n); }
    void text(std::string_view s) { b_.insert(b_.end(), s.begin(), s.end()); }
    std::size_t size() const { return b_.size(); }
    u8& at(std::size_t i) { return b_[i]; }
    std::vector<u8> take() { return std::move(b_); }

private:
    std::vector<u8> b_;
};

const u8* row(const Bitmap& b, int y) { return b.indices.data() + std::size_t(y) * std::size_t(b.width); }

// The device-independent bitmap used by both the bitmap file and the
// metafile: info header, 256 RGB entries, rows bottom-up padded to 4 bytes.
void appendDib(Bytes& out, const Bitmap& b) {
    const std::size_t stride = dibStride(b.width, 8);
    out.le32(40);
    out.le32(u32(b.width));
    out.le32(u32(b.height));
    out.le16(1);
    out.le16(8);
    out.le32(0);
    out.le32(u32(stride * std::size_t(b.height)));
    out.le32(0);
    out.le32(0);
    out.le32(256);
    out.le32(0);
    for (const Color& c : b.colors) {
        out.u8v(c.b);
        out.u8v(c.g);
        out.u8v(c.r);
        out.u8v(0);
    }
    for (int y = b.height - 1; y >= 0; --y) {
        out.bytes(row(b, y), std::size_t(b.width));
        out.zeros(stride - std::size_t(b.width));
    }
}

// Run-length packing of PackBits (PICT): a count byte n of 0..127 is
// followed by n + 1 literal bytes, one of 0x81..0xFF (-127..-1) by one byte
// repeated 1 - n times.
void packBits(const u8* p, int n, std::vector<u8>& out) {
    int i = 0;
    while (i < n) {
        int run = 1;
        while (i + run < n && run < 128 && p[i + run] == p[i]) ++run;
        if (run >= 2) {
            out.push_back(u8(257 - run));
            out.push_back(p[i]);
            i += run;
            continue;
        }
        int lit = 1;
        while (i + lit < n && lit < 128 && !(i + lit + 1 < n && p[i + lit] == p[i + lit + 1])) ++lit;
        out.push_back(u8(lit - 1));
        out.insert(out.end(), p + i, p + i + lit);
        i += lit;
    }
}

} // namespace

std::vector<u8> encodeBmp(const Bitmap& b) {
    Bytes out;
    const std::size_t stride = dibStride(b.width, 8);
    const u32 offBits = 14 + 40 + 256 * 4;
    out.u8v('B');
    out.u8v('M');
    out.le32(u32(offBits + stride * std::size_t(b.height)));
    out.le16(0);
    out.le16(0);
    out.le32(offBits);
    appendDib(out, b);
    return out.take();
}

std::vector<u8> encodeTarga(const Bitmap& b) {
    if (b.width > 0xFFFF || b.height > 0xFFFF) return {};
    Bytes out;
    out.u8v(0);       // no image id
    out.u8v(1);       // colour map present
    out.u8v(1);       // colour-mapped, uncompressed
    out.le16(0);      // first map entry
    out.le16(256);    // map length
    out.u8v(24);      // bits per map entry
    out.le16(0);      // x origin
    out.le16(0);      // y origin
    out.le16(unsigned(b.width));
    out.le16(unsigned(b.height));
    out.u8v(8);       // bits per pixel
    out.u8v(0x20);    // rows top-down
    for (const Color& c : b.colors) {
        out.u8v(c.b);
        out.u8v(c.g);
        out.u8v(c.r);
    }
    for (int y = 0; y < b.height; ++y) out.bytes(row(b, y), std::size_t(b.width));
    // Version 2 footer: no extension or developer area.
    out.le32(0);
    out.le32(0);
    out.text("TRUEVISION-XFILE.");
    out.u8v(0);
    return out.take();
}

std::vector<u8> encodeWmf(const Bitmap& b) {
    if (b.width > 0x7FFF || b.height > 0x7FFF) return {};
    Bytes dib;
    appendDib(dib, b);
    const u32 dibWords = u32(dib.size() / 2);   // the DIB size is a multiple of 4
    const u32 stretchWords = 3 + 2 + 1 + 8 + dibWords;
    const u32 totalWords = 9 + 5 + 5 + stretchWords + 3;

    Bytes out;
    // Placeable header: the picture is one logical unit per pixel at 96 units per inch.
    const u16 words[10] = {0xCDD7, 0x9AC6, 0, 0, 0, u16(b.width), u16(b.height), 96, 0, 0};
    u16 checksum = 0;
    for (u16 w : words) {
        out.le16(w);
        checksum ^= w;
    }
    out.le16(checksum);
    // Metafile header.
    out.le16(1);          // in memory
    out.le16(9);          // header words
    out.le16(0x0300);     // version
    out.le32(totalWords);
    out.le16(0);          // no objects
    out.le32(stretchWords);
    out.le16(0);
    // SetWindowOrg(0, 0), SetWindowExt(width, height): parameters in reverse order.
    out.le32(5);
    out.le16(0x020B);
    out.le16(0);
    out.le16(0);
    out.le32(5);
    out.le16(0x020C);
    out.le16(unsigned(b.height));
    out.le16(unsigned(b.width));
    // StretchDIBits of the whole picture 1:1, source copy, RGB colours.
    out.le32(stretchWords);
    out.le16(0x0F43);
    out.le32(0x00CC0020);
    out.le16(0);
    out.le16(unsigned(b.height));   // source height, width, y, x
    out.le16(unsigned(b.width));
    out.le16(0);
    out.le16(0);
    out.le16(unsigned(b.height));   // destination height, width, y, x
    out.le16(unsigned(b.width));
    out.le16(0);
    out.le16(0);
    std::vector<u8> d = dib.take();
    out.bytes(d.data(), d.size());
    // End of file.
    out.le32(3);
    out.le16(0);
    return out.take();
}

std::vector<u8> encodePsd(const Bitmap& b) {
    if (b.width > 30000 || b.height > 30000) return {};
    Bytes out;
    out.text("8BPS");
    out.be16(1);
    out.zeros(6);
    out.be16(1);   // one channel
    out.be32(u32(b.height));
    out.be32(u32(b.width));
    out.be16(8);   // bits per channel
    out.be16(2);   // indexed colour
    out.be32(768);
    for (const Color& c : b.colors) out.u8v(c.r);
    for (const Color& c : b.colors) out.u8v(c.g);
    for (const Color& c : b.colors) out.u8v(c.b);
    out.be32(0);   // image resources
    out.be32(0);   // layers and masks
    out.be16(0);   // raw image data
    for (int y = 0; y < b.height; ++y) out.bytes(row(b, y), std::size_t(b.width));
    return out.take();
}

std::vector<u8> encodePcx(const Bitmap& b) {
    if (b.width > 0xFFFF || b.height > 0xFFFF) return {};
    const unsigned bytesPerLine = unsigned(b.width + (b.width & 1));
    Bytes out;
    out.u8v(10);   // ZSoft
    out.u8v(5);    // version 3.0 with a 256-colour palette
    out.u8v(1);    // run-length encoding
    out.u8v(8);
    out.le16(0);
    out.le16(0);
    out.le16(unsigned(b.width - 1));
    out.le16(unsigned(b.height - 1));
    out.le16(72);
    out.le16(72);
    out.zeros(48);   // 16-colour map, unused
    out.u8v(0);
    out.u8v(1);      // one plane
    out.le16(bytesPerLine);
    out.le16(1);     // colour palette
    out.le16(0);
    out.le16(0);
    out.zeros(54);
    std::vector<u8> line(bytesPerLine, 0);
    for (int y = 0; y < b.height; ++y) {
        std::copy_n(row(b, y), b.width, line.begin());
        for (unsigned i = 0; i < bytesPerLine;) {
            unsigned run = 1;
            while (i + run < bytesPerLine && run < 63 && line[i + run] == line[i]) ++run;
            if (run > 1 || (line[i] & 0xC0) == 0xC0) out.u8v(0xC0 | run);
            out.u8v(line[i]);
            i += run;
        }
    }
    out.u8v(12);
    for (const Color& c : b.colors) {
        out.u8v(c.r);
        out.u8v(c.g);
        out.u8v(c.b);
    }
    return out.take();
}

std::vector<u8> encodeEps(const Bitmap& b) {
    static const char hex[] = "0123456789ABCDEF";
    std::string s;
    char line[256];
    std::snprintf(line, sizeof line,
                  "%%!PS-Adobe-3.0 EPSF-3.0\n%%%%Creator: Kestrin Tav\n%%%%BoundingBox: 0 0 %d %d\n"
                  "%%%%LanguageLevel: 2\n%%%%Pages: 1\n%%%%EndComments\n%%%%Page: 1 1\n",
                  b.width, b.height);
    s += line;
    std::snprintf(line, sizeof line, "gsave\n%d %d scale\n[/Indexed /DeviceRGB 255 <\n", b.width, b.height);
    s += line;
    for (int i = 0; i < 256; ++i) {
        const Color& c = b.colors[std::size_t(i)];
        for (u8 v : {c.r, c.g, c.b}) {
            s += hex[v >> 4];
            s += hex[v & 15];
        }
        s += (i % 8 == 7) ? '\n' : ' ';
    }
    s += ">] setcolorspace\n";
    std::snprintf(line, sizeof line,
                  "<< /ImageType 1 /Width %d /Height %d /BitsPerComponent 8 /Decode [0 255]\n"
                  "   /ImageMatrix [%d 0 0 %d 0 %d] /DataSource currentfile /ASCIIHexDecode filter >>\nimage\n",
                  b.width, b.height, b.width, -b.height, b.height);
    s += line;
    int column = 0;
    for (u8 v : b.indices) {
        s += hex[v >> 4];
        s += hex[v & 15];
        if (++column == 32) {
            s += '\n';
            column = 0;
        }
    }
    s += ">\ngrestore\nshowpage\n%%EOF\n";
    return std::vector<u8>(s.begin(), s.end());
}

namespace {

// A WordPerfect graphics record: type, then the length in one byte (below
// 255), or 0xFF and 16 bits (below 0x8000), or 0xFF and 32 bits as two
// 16-bit halves, the high one first with its top bit set.
void wpgRecord(Bytes& out, unsigned type, const std::vector<u8>& body) {
    out.u8v(type);
    const std::size_t n = body.size();
    if (n < 0xFF) {
        out.u8v(unsigned(n));
    } else if (n < 0x8000) {
        out.u8v(0xFF);
        out.le16(unsigned(n));
    } else {
        out.u8v(0xFF);
        out.le16(unsigned(0x8000 | (n >> 16)));
        out.le16(unsigned(n & 0xFFFF));
    }
    out.bytes(body.data(), n);
}

} // namespace

std::vector<u8> encodeWpg(const Bitmap& b) {
    if (b.width > 0x7FFF || b.height > 0x7FFF) return {};
    Bytes out;
    out.u8v(0xFF);
    out.text("WPC");
    out.le32(16);    // data offset
    out.u8v(1);      // WordPerfect
    out.u8v(0x16);   // graphics file
    out.u8v(1);      // version 1.0
    out.u8v(0);
    out.le16(0);     // not encrypted
    out.le16(0);

    // Picture size in WordPerfect units (1200 per inch) at 96 pixels per inch.
    Bytes start;
    start.u8v(1);
    start.u8v(0);
    start.le16(unsigned(std::min(0xFFFF, b.width * 1200 / 96)));
    start.le16(unsigned(std::min(0xFFFF, b.height * 1200 / 96)));
    wpgRecord(out, 0x0F, start.take());

    Bytes map;
    map.le16(0);
    map.le16(256);
    for (const Color& c : b.colors) {
        map.u8v(c.r);
        map.u8v(c.g);
        map.u8v(c.b);
    }
    wpgRecord(out, 0x0E, map.take());

    // Bitmap: size, depth, resolution, then the rows top-down in runs: a
    // byte 0x80 | n repeats the next byte n times, a byte n (1..127) is
    // followed by n literal bytes.
    Bytes bitmap;
    bitmap.le16(unsigned(b.width));
    bitmap.le16(unsigned(b.height));
    bitmap.le16(8);
    bitmap.le16(96);
    bitmap.le16(96);
    for (int y = 0; y < b.height; ++y) {
        const u8* p = row(b, y);
        int i = 0;
        while (i < b.width) {
            int run = 1;
            while (i + run < b.width && run < 127 && p[i + run] == p[i]) ++run;
            if (run >= 3) {
                bitmap.u8v(0x80 | unsigned(run));
                bitmap.u8v(p[i]);
                i += run;
                continue;
            }
            int lit = 1;
            while (i + lit < b.width && lit < 127 &&
                   !(i + lit + 2 < b.width && p[i + lit] == p[i + lit + 1] && p[i + lit] == p[i + lit + 2]))
                ++lit;
            bitmap.u8v(unsigned(lit));
            bitmap.bytes(p + i, std::size_t(lit));
            i += lit;
        }
    }
    wpgRecord(out, 0x0B, bitmap.take());
    wpgRecord(out, 0x10, {});
    return out.take();
}

std::vector<u8> encodeSun(const Bitmap& b) {
    const std::size_t rowBytes = std::size_t(b.width + (b.width & 1));
    Bytes out;
    out.be32(0x59A66A95);
    out.be32(u32(b.width));
    out.be32(u32(b.height));
    out.be32(8);
    out.be32(u32(rowBytes * std::size_t(b.height)));
    out.be32(1);     // standard
    out.be32(1);     // RGB colour map
    out.be32(768);
    for (const Color& c : b.colors) out.u8v(c.r);
    for (const Color& c : b.colors) out.u8v(c.g);
    for (const Color& c : b.colors) out.u8v(c.b);
    for (int y = 0; y < b.height; ++y) {
        out.bytes(row(b, y), std::size_t(b.width));
        out.zeros(rowBytes - std::size_t(b.width));
    }
    return out.take();
}

std::vector<u8> encodePict(const Bitmap& b) {
    const unsigned rowBytes = unsigned(b.width + (b.width & 1));
    if (rowBytes > 0x3FFE || b.height > 0x7FFF) return {};
    const unsigned w = unsigned(b.width), h = unsigned(b.height);
    const auto rect = [&](Bytes& o) {
        o.be16(0);
        o.be16(0);
        o.be16(h);
        o.be16(w);
    };
    Bytes out;
    out.zeros(512);
    const std::size_t sizeAt = out.size();
    out.be16(0);   // picture size, low 16 bits, filled in below
    rect(out);
    out.be16(0x0011);   // version 2
    out.be16(0x02FF);
    out.be16(0x0C00);   // extended header
    out.be16(0xFFFE);
    out.be16(0);
    out.be32(0x00480000);
    out.be32(0x00480000);
    rect(out);
    out.be32(0);
    out.be16(0x0001);   // clip region: the picture
    out.be16(10);
    rect(out);
    out.be16(0x0098);   // PackBitsRect
    out.be16(0x8000 | rowBytes);
    rect(out);
    out.be16(0);            // pixmap version
    out.be16(0);            // packing: default
    out.be32(0);
    out.be32(0x00480000);   // 72 dpi
    out.be32(0x00480000);
    out.be16(0);            // chunky pixels
    out.be16(8);            // bits per pixel
    out.be16(1);            // components
    out.be16(8);            // bits per component
    out.be32(0);
    out.be32(0);
    out.be32(0);
    out.be32(0);            // colour table: seed, flags, entries - 1
    out.be16(0);
    out.be16(255);
    for (unsigned i = 0; i < 256; ++i) {
        const Color& c = b.colors[i];
        out.be16(i);
        out.be16(c.r * 257u);
        out.be16(c.g * 257u);
        out.be16(c.b * 257u);
    }
    rect(out);   // source
    rect(out);   // destination
    out.be16(0); // source copy
    std::vector<u8> line(rowBytes, 0), packed;
    for (int y = 0; y < b.height; ++y) {
        std::copy_n(row(b, y), b.width, line.begin());
        if (rowBytes < 8) {
            out.bytes(line.data(), rowBytes);
            continue;
        }
        packed.clear();
        packBits(line.data(), int(rowBytes), packed);
        if (rowBytes > 250) out.be16(unsigned(packed.size()));
        else out.u8v(unsigned(packed.size()));
        out.bytes(packed.data(), packed.size());
    }
    if ((out.size() - 512) % 2) out.u8v(0);   // opcodes start on even offsets
    out.be16(0x00FF);
    const std::size_t size = out.size() - 512;
    out.at(sizeAt) = u8((size >> 8) & 0xFF);
    out.at(sizeAt + 1) = u8(size & 0xFF);
    return out.take();
}

} // namespace plat::imaging
