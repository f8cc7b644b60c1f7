#pragma once
// CDIBPal: a palette built from a bitmap's own colour table (the splash
// window shows its picture with it).
#include "platform/gdi/dibsection.h"

class CDIB;

class CDIBPal : public plat::Palette {
public:
    CDIBPal() = default;
    // False (with a trace message) when the bitmap has no colour table.
    bool Create(const CDIB* dib);
    // The number of entries; 0 (with a trace message) before Create.
    int GetNumColors() const;
};
