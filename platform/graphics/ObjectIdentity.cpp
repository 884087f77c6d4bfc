/*
 * Numbers objects 1, 2, 3 from one atomic counter shared by threads.
 */
#include "platform/graphics/ObjectIdentity.h"

#include <atomic>

namespace gfx {

uint64_t newObjectIdentity() noexcept {
    static std::atomic<uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

} // namespace gfx
