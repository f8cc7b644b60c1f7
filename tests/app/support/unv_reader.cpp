/*
 * Turns the text of a universal file into plain structures in two stages. SplitDatasets cuts it
 * into numbered blocks of lines, and ParseUnv hands each block to the parser for its number, which
 * appends to the shared UnvFile. The parsers read lines through a Cursor and columns through
 * field, ints and reals, and the first misfit throws, so a caller gets a complete result or none.
 * Blocks may come in any order, since no parser looks at what another one stored.
 */
#include "app/support/unv_reader.h"

#include <charconv>
#include <cstdlib>

namespace unvread {
namespace {

[[noreturn]] void fail(const std::string& what) { throw UnvFormatError(what); }

std::string trim(const std::string& s) {
    // Strips spaces only; a tab stays in the text and makes the number conversions below fail.
    const size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return {};
    const size_t b = s.find_last_not_of(' ');
    return s.substr(a, b - a + 1);
}

// Column field [start, start + width) of a line; every column must be there.
std::string field(const std::string& line, size_t start, size_t width) {
    // Guards substr, which would otherwise quietly return fewer characters and let a truncated
    // number pass as a whole one.
    if (line.size() < start + width) fail("short line: '" + line + "'");
    return line.substr(start, width);
}

long toInt(const std::string& f) {
    const std::string t = trim(f);
    long v = 0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    // from_chars stops at the first character it can't use, so the end pointer must be checked as
    // well: "12 3" would otherwise read as 12. A blank field is an error, not zero, and so is a
    // leading plus sign.
    if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size()) fail("bad integer '" + f + "'");
    return v;
}

double toReal(const std::string& f) {
    std::string t = trim(f);
    // Fortran's double-precision exponent letter is unknown to from_chars: "1.5D+00" is converted
    // as "1.5e+00".
    for (char& c : t)
        if (c == 'D' || c == 'd') c = 'e';
    double v = 0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size()) fail("bad real '" + f + "'");
    return v;
}

// Integers of a fixed width filling a line (the last one may be shorter).
std::vector<long> ints(const std::string& line, size_t width) {
    // The line must be a whole number of fields: 40 characters at width 10 give four integers, 35
    // fail. An empty line fails too, so the loops that collect values from several lines gain at
    // least one with each call.
    if (line.empty() || line.size() % width != 0) fail("bad integer line '" + line + "'");
    std::vector<long> out;
    for (size_t p = 0; p < line.size(); p += width) out.push_back(toInt(line.substr(p, width)));
    return out;
}

std::vector<double> reals(const std::string& line, size_t width) {
    // The same rule as for ints: 75 characters at width 25 give three numbers, 70 fail.
    if (line.empty() || line.size() % width != 0) fail("bad real line '" + line + "'");
    std::vector<double> out;
    for (size_t p = 0; p < line.size(); p += width) out.push_back(toReal(line.substr(p, width)));
    return out;
}

// Walks the lines of one dataset. It holds a reference, so the dataset must outlive it, and the
// strings it returns stay valid while later lines are read.
struct Cursor {
    const Dataset& ds;
    size_t i = 0;
    const std::string& next() {
        // A missing record is reported with the dataset's number instead of being read past the
        // end.
        if (i >= ds.lines.size()) fail("dataset " + std::to_string(ds.number) + " ends early");
        return ds.lines[i++];
    }
    bool done() const { return i >= ds.lines.size(); }
};

void parse151(const Dataset& ds, UnvFile& f) {
    Cursor c{ds};
    Header151 h;
    h.modelName = c.next();
    h.description = c.next();
    h.createdBy = c.next();
    h.created = c.next();
    h.saved = c.next();
    h.writtenBy = c.next();
    h.written = c.next();
    // Exactly seven lines are accepted; the texts are kept as they stand, with any padding.
    if (!c.done()) fail("dataset 151 too long");
    f.headers.push_back(h);
}

void parse164(const Dataset& ds, UnvFile& f) {
    Cursor c{ds};
    Units164 u;
    const std::string& l1 = c.next();   // I10, A20, I10
    u.code = int(toInt(field(l1, 0, 10)));
    u.description = field(l1, 10, 20);
    u.temperatureMode = int(toInt(field(l1, 30, 10)));
    // The three factors must share one line of 75 columns; the offset follows alone on the next.
    const std::vector<double> factors = reals(c.next(), 25);   // 3D25.17
    if (factors.size() != 3) fail("dataset 164 factors");
    u.length = factors[0], u.force = factors[1], u.temperature = factors[2];
    const std::vector<double> offset = reals(c.next(), 25);
    if (offset.size() != 1) fail("dataset 164 offset");
    u.offset = offset[0];
    if (!c.done()) fail("dataset 164 too long");
    f.units.push_back(u);
}

void parse15(const Dataset& ds, UnvFile& f) {
    ++f.nodeDatasets15;
    for (const std::string& l : ds.lines) {   // 4I10, 3E13.5
        // Four fields of 10 and three of 13 make 79 columns, so trailing blanks fail as well.
        if (l.size() != 79) fail("dataset 15 record width");
        Node n;
        n.label = toInt(field(l, 0, 10));
        n.cs1 = int(toInt(field(l, 10, 10)));
        n.cs2 = int(toInt(field(l, 20, 10)));
        n.colour = int(toInt(field(l, 30, 10)));
        n.x = toReal(field(l, 40, 13));
        n.y = toReal(field(l, 53, 13));
        n.z = toReal(field(l, 66, 13));
        f.nodes.push_back(n);
    }
}

void parse2411(const Dataset& ds, UnvFile& f) {
    // Counted even when the dataset holds no nodes, so a test can tell an empty dataset from a
    // missing one.
    ++f.nodeDatasets2411;
    Cursor c{ds};
    while (!c.done()) {
        const std::vector<long> r1 = ints(c.next(), 10);   // 4I10
        if (r1.size() != 4) fail("dataset 2411 record 1");
        const std::vector<double> r2 = reals(c.next(), 25);   // 3D25.16
        if (r2.size() != 3) fail("dataset 2411 record 2");
        // Each node takes two lines, the integers and then the coordinates. The initialiser
        // follows the member order of Node, so reordering that struct would silently swap values.
        f.nodes.push_back(Node{r1[0], int(r1[1]), int(r1[2]), int(r1[3]), r2[0], r2[1], r2[2]});
    }
}

void parse2412(const Dataset& ds, UnvFile& f) {
    ++f.elementDatasets;
    Cursor c{ds};
    while (!c.done()) {
        const std::vector<long> r1 = ints(c.next(), 10);   // 6I10
        if (r1.size() != 6) fail("dataset 2412 record 1");
        Element e{r1[0], int(r1[1]), int(r1[2]), int(r1[3]), int(r1[4]), {}};
        const long count = r1[5];
        if (e.descriptor == 11 || e.descriptor == 21 || e.descriptor == 22 || e.descriptor == 24)
            fail("beam elements are not written");   // they would carry an extra record
        // A garbled count is refused here, before the loop takes the following elements' lines for
        // node labels.
        if (count < 1 || count > 1000) fail("dataset 2412 node count");
        while (long(e.nodes.size()) < count) {   // 8I10 per line
            const std::vector<long> r = ints(c.next(), 10);
            // The node list must end exactly with a line: a count of 10 can come as 8 and 2, while
            // 8 and 3 fail.
            if (r.size() > 8 || long(e.nodes.size() + r.size()) > count) fail("dataset 2412 record 2");
            e.nodes.insert(e.nodes.end(), r.begin(), r.end());
        }
        f.elements.push_back(e);
    }
}

void parse82(const Dataset& ds, UnvFile& f) {
    Cursor c{ds};
    const std::vector<long> r1 = ints(c.next(), 10);   // 3I10
    if (r1.size() != 3) fail("dataset 82 record 1");
    // Braced initialisers are evaluated from left to right, and next() takes the identification
    // line that follows record 1. The count stands between number and colour in the record and is
    // used only to check the entries.
    TraceLine t{r1[0], int(r1[2]), c.next(), {}};
    const long count = r1[1];
    if (count < 1 || count > 100000) fail("dataset 82 count");
    while (long(t.entries.size()) < count) {
        const std::vector<long> r = ints(c.next(), 10);   // 8I10
        if (r.size() > 8 || long(t.entries.size() + r.size()) > count) fail("dataset 82 record 3");
        t.entries.insert(t.entries.end(), r.begin(), r.end());
    }
    if (!c.done()) fail("dataset 82 too long");
    f.traceLines.push_back(t);
}

void parse55(const Dataset& ds, UnvFile& f) {
    Cursor c{ds};
    NodeData55 d;
    for (int i = 0; i < 5; ++i) d.ids.push_back(c.next());
    const std::vector<long> r6 = ints(c.next(), 10);   // 6I10
    if (r6.size() != 6) fail("dataset 55 record 6");
    d.modelType = int(r6[0]), d.analysisType = int(r6[1]), d.characteristic = int(r6[2]);
    d.specificType = int(r6[3]), d.dataType = int(r6[4]), d.valuesPerNode = int(r6[5]);
    // The layout of records 7 and 8 depends on the analysis type, so another type can't be read
    // with the code below.
    if (d.analysisType != 2) fail("only normal-mode data is read");
    // Normal mode: record 7 holds 2 counts, the load case and the mode number;
    // record 8 the frequency, modal mass and two damping ratios.
    const std::vector<long> r7 = ints(c.next(), 10);
    // The first two integers announce how many integers and reals follow, here 2 and 4; only the
    // load case and the mode number are stored.
    if (r7.size() != 4 || r7[0] != 2 || r7[1] != 4) fail("dataset 55 record 7");
    d.ints = {r7[2], r7[3]};
    d.reals = reals(c.next(), 13);
    if (d.reals.size() != 4) fail("dataset 55 record 8");
    // Complex data has two numbers per value: 3 values of type 5 make 6 numbers, which fit one
    // line. A negative count turns into a huge unsigned one and fails the upper limit.
    const size_t numbers = size_t(d.valuesPerNode) * (d.dataType == 5 ? 2u : 1u);
    if (numbers == 0 || numbers > 60) fail("dataset 55 values per node");
    while (!c.done()) {
        const std::vector<long> node = ints(c.next(), 10);
        if (node.size() != 1) fail("dataset 55 record 9");
        std::vector<double> values;
        while (values.size() < numbers) {   // 6E13.5 per line
            const std::vector<double> r = reals(c.next(), 13);
            if (r.size() > 6 || values.size() + r.size() > numbers) fail("dataset 55 record 10");
            values.insert(values.end(), r.begin(), r.end());
        }
        // emplace doesn't overwrite, so a repeated node label shows up as a failed insertion.
        if (!d.values.emplace(node[0], values).second) fail("dataset 55 node twice");
    }
    f.nodeData.push_back(d);
}

AxisRecord axis(const std::string& l) {   // I10, 3I5, 2(1X, A20)
    AxisRecord a;
    a.type = int(toInt(field(l, 0, 10)));
    a.length = int(toInt(field(l, 10, 5)));
    a.force = int(toInt(field(l, 15, 5)));
    a.temperature = int(toInt(field(l, 20, 5)));
    // Label and units start at columns 26 and 47, each behind one blank, and end at column 67. A
    // text shifted by one column puts a character into a blank and is caught.
    if (field(l, 25, 1) != " " || field(l, 46, 1) != " " || l.size() != 67) fail("dataset 58 axis record");
    a.label = trim(field(l, 26, 20));
    a.units = trim(field(l, 47, 20));
    return a;
}

void parse58(const Dataset& ds, UnvFile& f) {
    Cursor c{ds};
    Function58 d;
    for (int i = 0; i < 5; ++i) d.ids.push_back(c.next());
    // Record 6: I5, I10, I5, I10, 1X, A10, I10, I4, 1X, A10, I10, I4.
    const std::string& r6 = c.next();
    // The widths 5, 10, 5, 10, 1, 10, 10, 4, 1, 10, 10 and 4 add up to 80. The two names below
    // keep their padding, unlike the axis texts, which are trimmed.
    if (r6.size() != 80) fail("dataset 58 record 6 width");
    d.functionType = int(toInt(field(r6, 0, 5)));
    d.functionId = int(toInt(field(r6, 5, 10)));
    d.version = int(toInt(field(r6, 15, 5)));
    d.loadCase = int(toInt(field(r6, 20, 10)));
    d.responseName = field(r6, 31, 10);
    d.responseNode = toInt(field(r6, 41, 10));
    d.responseDirection = int(toInt(field(r6, 51, 4)));
    d.referenceName = field(r6, 56, 10);
    d.referenceNode = toInt(field(r6, 66, 10));
    d.referenceDirection = int(toInt(field(r6, 76, 4)));
    // Record 7: 3I10, 3E13.5.
    const std::string& r7 = c.next();
    if (r7.size() != 69) fail("dataset 58 record 7 width");
    d.ordinateType = int(toInt(field(r7, 0, 10)));
    d.count = int(toInt(field(r7, 10, 10)));
    d.spacing = int(toInt(field(r7, 20, 10)));
    d.xMin = toReal(field(r7, 30, 13));
    d.xIncrement = toReal(field(r7, 43, 13));
    d.zValue = toReal(field(r7, 56, 13));
    // The order of the lines decides the meaning: abscissa, numerator, denominator, then z.
    for (AxisRecord& a : d.axes) a = axis(c.next());
    if (d.spacing != 1) fail("only even spacing is read");
    if (d.ordinateType != 2 && d.ordinateType != 5) fail("only single-precision ordinates are read");
    if (d.count < 0 || d.count > 1000000) fail("dataset 58 count");
    // 800 complex values make 1600 numbers: 266 lines of six and a last one of four. A count of 0
    // expects no data lines.
    const size_t numbers = size_t(d.count) * (d.ordinateType == 5 ? 2u : 1u);
    while (d.values.size() < numbers) {   // 6E13.5 per line
        const std::vector<double> r = reals(c.next(), 13);
        // A line with fewer than six numbers is accepted only if it completes the data.
        if (r.size() > 6 || (r.size() < 6 && d.values.size() + r.size() != numbers)) fail("dataset 58 data line");
        d.values.insert(d.values.end(), r.begin(), r.end());
        ++d.dataLines;
    }
    if (!c.done()) fail("dataset 58 too long");
    f.functions.push_back(d);
}

} // namespace

std::vector<Dataset> SplitDatasets(const std::string& text) {
    std::vector<std::string> lines;
    size_t p = 0;
    while (p < text.size()) {
        const size_t e = text.find("\r\n", p);
        // The last line needs its CR LF too, so a file cut off in the middle of a line fails.
        if (e == std::string::npos) fail("a line without CR LF");
        std::string line = text.substr(p, e - p);
        // The search above stops at CR LF pairs, so a CR or LF still inside the line stands alone.
        if (line.find_first_of("\r\n") != std::string::npos) fail("a stray CR or LF");
        lines.push_back(std::move(line));
        p = e + 2;
    }
    std::vector<Dataset> out;
    size_t i = 0;
    while (i < lines.size()) {
        // Each dataset has its own opening and closing delimiter, so two delimiters in a row
        // separate neighbours. The comparison is exact, including the four leading blanks.
        if (lines[i] != "    -1") fail("expected a delimiter, got '" + lines[i] + "'");
        if (++i >= lines.size()) fail("delimiter at the end");
        Dataset ds;
        if (lines[i].size() != 6) fail("dataset number not in 6 columns");
        ds.number = int(toInt(lines[i]));
        ++i;
        while (i < lines.size() && lines[i] != "    -1") ds.lines.push_back(lines[i++]);
        if (i >= lines.size()) fail("dataset " + std::to_string(ds.number) + " not closed");
        // Steps over the closing delimiter; the next round then expects an opening one. Empty text
        // never enters the loop and gives an empty list.
        ++i;
        out.push_back(std::move(ds));
    }
    return out;
}

UnvFile ParseUnv(const std::string& text) {
    UnvFile f;
    for (const Dataset& ds : SplitDatasets(text)) {
        // Noted before the switch, so numbers without a parser appear here as well.
        f.order.push_back(ds.number);
        switch (ds.number) {
        case 151: parse151(ds, f); break;
        case 164: parse164(ds, f); break;
        case 15: parse15(ds, f); break;
        case 2411: parse2411(ds, f); break;
        case 2412: parse2412(ds, f); break;
        case 82: parse82(ds, f); break;
        case 55: parse55(ds, f); break;
        case 58: parse58(ds, f); break;
        default: break;
        }
    }
    return f;
}

} // namespace unvread
