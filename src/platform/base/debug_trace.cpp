/*
 * Passes each trace text to one process-wide sink, or writes it to standard error by length,
 * without adding a line break.
 */
#include "platform/base/debug_trace.h"

#include <cstdio>
#include <utility>

namespace plat {
namespace {

DebugTraceSink& sink() {
    static DebugTraceSink s;
    return s;
}

} // namespace

void debugTrace(std::string_view text) {
    if (sink()) {
        sink()(text);
        return;
    }
    std::fwrite(text.data(), 1, text.size(), stderr);
}

DebugTraceSink setDebugTraceSink(DebugTraceSink s) { return std::exchange(sink(), std::move(s)); }

} // namespace plat
