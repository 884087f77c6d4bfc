#pragma once
// A SimpleBitmap whose pixel memory is a GDI DIB section's: it never owns (or frees) its pixels, since
// the section releases them.
#include "illumination/SimpleBitmap.h"

namespace illumination {

class SimpleBitmapDIB : public SimpleBitmap {
public:
    SimpleBitmapDIB();
    ~SimpleBitmapDIB() override;
};

} // namespace illumination
