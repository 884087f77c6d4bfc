/*
 * Draws from one shared generator, so each call shifts later callers' values.
 */
#include "avionics/core/ModuleRandom.h"

namespace avionics {

int32_t moduleRandom() noexcept {
    static host::Random15 generator(1);
    return generator.next();
}

} // namespace avionics
