#include "tests/gaugehost/TestRecord.h"

namespace gaugehost::test {

std::vector<std::string>& moduleRecords() {
    static std::vector<std::string> records;
    return records;
}

} // namespace gaugehost::test

// Exported by the test program; the test module finds it by name as it finds the host services.
extern "C" __attribute__((visibility("default"))) void gaugehostTestRecord(const char* text) {
    gaugehost::test::moduleRecords().emplace_back(text != nullptr ? text : "");
}
