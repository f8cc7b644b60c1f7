#pragma once
// The sections of the user guide (docs/user-guide.md) behind the help
// contexts: 0x20000 + the resource id of a window, 0x10000 + a command id.

namespace res {

// The heading of the guide's section for `helpId`; nullptr when there is none.
const char* helpSection(unsigned helpId);

} // namespace res
