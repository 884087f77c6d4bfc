/*
 * Works out a default path for each module by trying the executable's folder, then the path set at
 * build time, and finally a plain guess.
 */
#include "tools/gaugehost/ModulePaths.h"

#include "tools/gaugehost/system/System.h"

#include <filesystem>
#include <system_error>

#ifndef GAUGEHOST_ZARN_PATH
// An empty string stands for no build path and makes find() skip that step.
#define GAUGEHOST_ZARN_PATH ""
#endif
#ifndef GAUGEHOST_ILLUMINATION_PATH
#define GAUGEHOST_ILLUMINATION_PATH ""
#endif

namespace gaugehost {
namespace {

std::string find(const char* baseName, const char* buildTreePath) {
    namespace fs = std::filesystem;
    const std::string fileName = std::string(baseName) + os::moduleSuffix();
    std::error_code ec;
    const std::string folder = os::executableFolder();
    if (!folder.empty()) {
        const fs::path beside = fs::path(folder) / fileName;
        // The overload with an error code does not throw, so a missing or unreadable file simply
        // moves the search on.
        if (fs::is_regular_file(beside, ec)) {
            return beside.string();
        }
    }
    // Returned without checking that the file exists, unlike the candidate beside the executable.
    if (buildTreePath[0] != '\0') {
        return buildTreePath;
    }
    // Nothing was found, but the caller still gets a path to try: the place beside the executable
    // or, if that folder is unknown, the bare file name.
    return folder.empty() ? fileName : (fs::path(folder) / fileName).string();
}

} // namespace

std::string defaultZarnPath() { return find("Zarn", GAUGEHOST_ZARN_PATH); }

std::string defaultIlluminationPath() { return find("Tovi_Illumination", GAUGEHOST_ILLUMINATION_PATH); }

} // namespace gaugehost
