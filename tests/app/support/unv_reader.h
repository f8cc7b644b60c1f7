#pragma once
// A reader of universal files written from the dataset definitions (fixed
// columns, one record per line), independent of the export's own code. It
// checks every field it reads and throws UnvFormatError for anything that
// does not fit its dataset's layout.
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace unvread {

struct UnvFormatError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Header151 {
    std::string modelName, description, createdBy, created, saved, writtenBy, written;
};
struct Units164 {
    int code = 0, temperatureMode = 0;
    std::string description;
    double length = 0, force = 0, temperature = 0, offset = 0;
};
struct Node {
    long label = 0;
    int cs1 = 0, cs2 = 0, colour = 0;
    double x = 0, y = 0, z = 0;
};
struct Element {
    long label = 0;
    int descriptor = 0, physical = 0, material = 0, colour = 0;
    std::vector<long> nodes;
};
struct TraceLine {
    long number = 0;
    int colour = 0;
    std::string id;
    std::vector<long> entries;   // including the move-to marks (0)
};
struct NodeData55 {
    std::vector<std::string> ids;   // 5 identification lines
    int modelType = 0, analysisType = 0, characteristic = 0, specificType = 0, dataType = 0, valuesPerNode = 0;
    std::vector<long> ints;
    std::vector<double> reals;
    std::map<long, std::vector<double>> values;   // node -> its numbers
};
struct AxisRecord {
    int type = 0, length = 0, force = 0, temperature = 0;
    std::string label, units;
};
struct Function58 {
    std::vector<std::string> ids;   // 5 identification lines
    int functionType = 0, functionId = 0, version = 0, loadCase = 0;
    std::string responseName, referenceName;
    long responseNode = 0, referenceNode = 0;
    int responseDirection = 0, referenceDirection = 0;
    int ordinateType = 0, count = 0, spacing = 0;
    double xMin = 0, xIncrement = 0, zValue = 0;
    AxisRecord axes[4];           // abscissa, numerator, denominator, z
    std::vector<double> values;   // complex: re, im pairs
    int dataLines = 0;
};

struct Dataset {
    int number = 0;
    std::vector<std::string> lines;   // between the number line and the closing delimiter
};

struct UnvFile {
    std::vector<int> order;   // dataset numbers in file order
    std::vector<Header151> headers;
    std::vector<Units164> units;
    std::vector<Node> nodes;          // datasets 15 and 2411 together
    int nodeDatasets15 = 0, nodeDatasets2411 = 0;
    std::vector<Element> elements;
    int elementDatasets = 0;
    std::vector<TraceLine> traceLines;
    std::vector<NodeData55> nodeData;
    std::vector<Function58> functions;
};

// Splits into datasets (every line must end with CR LF) and parses the ones
// this program writes; unknown datasets are kept in `order` only.
UnvFile ParseUnv(const std::string& text);
std::vector<Dataset> SplitDatasets(const std::string& text);

} // namespace unvread
