/*
 * Sorts the entries by time once, then moves a cursor forward through them; only a new assign()
 * moves it back.
 */
#include "tools/gaugehost/scenario/DueList.h"

#include <algorithm>

namespace gaugehost {

void DueList::assign(std::vector<std::pair<double, size_t>> entries) {
    byTime_ = std::move(entries);
    std::sort(byTime_.begin(), byTime_.end());
    next_ = 0;
}

void DueList::takeDue(double now, double slack, std::vector<size_t>& due) {
    const size_t first = due.size();
    while (next_ < byTime_.size() && byTime_[next_].first <= now + slack) {
        due.push_back(byTime_[next_++].second);
    }
    // Only the newly appended part is sorted; what the caller already had stays in place.
    std::sort(due.begin() + static_cast<std::ptrdiff_t>(first), due.end());
}

} // namespace gaugehost
