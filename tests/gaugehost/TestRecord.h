#pragma once
// What the test module reports: every call the host made into it, in order.
#include <string>
#include <vector>

namespace gaugehost::test {

std::vector<std::string>& moduleRecords();

} // namespace gaugehost::test
