#pragma once
// The program's 8-bit colour pictures by bitmap resource id, each a packed
// device-independent bitmap: the 40-byte info header, a colour table of 256
// entries (blue, green, red, reserved) and the pixel rows, bottom-up and
// padded to 4 bytes. The blocks are writable and live as long as the
// program, so that a picture laid over one may be remapped or drawn into in
// place.
#include <cstddef>
#include <span>

#include "platform/base/types.h"

namespace res {

// The product picture of the start-up window: 672 x 299 pixels.
constexpr int IDB_SPLASH = 117;

// The packed bitmap of `id`; empty when there is none.
std::span<u8> findPackedBitmap(int id);

} // namespace res
