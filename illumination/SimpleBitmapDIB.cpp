/*
 * Keeps the defaulted constructor and destructor in one translation unit.
 */
#include "illumination/SimpleBitmapDIB.h"

namespace illumination {

SimpleBitmapDIB::SimpleBitmapDIB() = default;

SimpleBitmapDIB::~SimpleBitmapDIB() = default;

} // namespace illumination
