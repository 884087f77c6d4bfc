#pragma once
// Entries of a scenario that fall due at a time (screenshots, expectations, windows opening), handed
// out once their time has come, in the order they stand in the scenario: a frame looks at the next
// due time only, never through the whole list.
#include <cstddef>
#include <utility>
#include <vector>

namespace gaugehost {

class DueList {
public:
    // One (time, index) per entry; entries may come in any order.
    void assign(std::vector<std::pair<double, size_t>> entries);
    // Appends to `due` the indices of the entries due by `now` (time <= now + slack) that were not
    // handed out before, in index order.
    void takeDue(double now, double slack, std::vector<size_t>& due);
    bool empty() const noexcept { return next_ == byTime_.size(); }

private:
    std::vector<std::pair<double, size_t>> byTime_;
    size_t next_ = 0;
};

} // namespace gaugehost
