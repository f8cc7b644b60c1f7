#pragma once
// The debug trace: notes for the program's developers that the user never
// sees, such as a bar or window that could not be created while the rest of
// the program goes on. They go to standard error; tests take them instead.
#include <functional>
#include <string_view>

namespace plat {

void debugTrace(std::string_view text);

// Where the trace goes from now on (empty: standard error again); returns
// the previous sink.
using DebugTraceSink = std::function<void(std::string_view text)>;
DebugTraceSink setDebugTraceSink(DebugTraceSink sink);

} // namespace plat
