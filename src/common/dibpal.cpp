/*
 * Copies a bitmap's colour table into palette entries and hands them to the base class, refusing
 * tables that are empty or hold more than 256 colours.
 */
#include "common/dibpal.h"

#include <vector>

#include "common/dib.h"

bool CDIBPal::Create(const CDIB* dib) {
    // A table of palette indices holds no colours to build a palette from.
    const int n = dib && !dib->HasPaletteIndexTable() ? dib->GetNumColors() : 0;
    // A null bitmap, a table of palette indices and a bitmap without colours all end here.
    if (n == 0) {
        DibTrace("No color table");
        return false;
    }
    if (n > 256) {
        DibTrace("Out of memory for logical palette");
        return false;
    }
    const plat::RgbQuad* table = dib->GetColorTable();
    std::vector<plat::PaletteEntry> entries(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) entries[std::size_t(i)] = {table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue, 0};
    return create(entries.data(), n);
}

int CDIBPal::GetNumColors() const {
    if (!isCreated()) {
        DibTrace("Failed to get the number of colors in the palette");
        return 0;
    }
    return entryCount();
}
