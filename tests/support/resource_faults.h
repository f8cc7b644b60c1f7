#pragma once
// Faults of the program's resources and a view of the debug trace, for tests
// of what the program does when a window cannot be made.
#include <string>
#include <vector>

#include "platform/base/debug_trace.h"
#include "platform/base/resources.h"

// While it lives, the layer finds no dialog template of the ids given, as
// though the program's resources lacked them.
class HiddenTemplates {
public:
    explicit HiddenTemplates(std::vector<int> ids);
    ~HiddenTemplates();
    HiddenTemplates(const HiddenTemplates&) = delete;
    HiddenTemplates& operator=(const HiddenTemplates&) = delete;

private:
    plat::res::Tables saved_;
};

// While it lives, the debug trace is collected here instead of going to
// standard error.
class TraceCapture {
public:
    TraceCapture();
    ~TraceCapture();
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;
    const std::string& text() const { return text_; }

private:
    std::string text_;
    plat::DebugTraceSink saved_;
};
