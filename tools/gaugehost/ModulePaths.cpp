#include "tools/gaugehost/ModulePaths.h"

#include <filesystem>
#include <system_error>

#ifndef GAUGEHOST_ZARN_PATH
#define GAUGEHOST_ZARN_PATH ""
#endif
#ifndef GAUGEHOST_ILLUMINATION_PATH
#define GAUGEHOST_ILLUMINATION_PATH ""
#endif

namespace gaugehost {
namespace {

std::string find(const char* fileName, const char* buildTreePath) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path executable = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const fs::path beside = executable.parent_path() / fileName;
        if (fs::is_regular_file(beside, ec)) {
            return beside.string();
        }
    }
    if (buildTreePath[0] != '\0') {
        return buildTreePath;
    }
    return ec ? std::string(fileName) : (executable.parent_path() / fileName).string();
}

} // namespace

std::string defaultZarnPath() { return find("Zarn.so", GAUGEHOST_ZARN_PATH); }

std::string defaultIlluminationPath() { return find("Tovi_Illumination.so", GAUGEHOST_ILLUMINATION_PATH); }

} // namespace gaugehost
