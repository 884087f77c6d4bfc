/*
 * Keeps a plain text list of what a run puts into its output folder, and uses the list left there
 * by the previous run to clear those files and folders away. begin() acts on the old list before
 * it truncates it, then writes the header and the fixed names; add() appends to the same open file
 * until close(). Names pass through safeEntry() twice, once when they are listed and again when
 * they are read back for removal.
 */
#include "tools/gaugehost/outputs/OutputManifest.h"

#include <filesystem>
#include <fstream>
#include <vector>

namespace gaugehost {
namespace fs = std::filesystem;

namespace {

// Compared whole with the first line of an existing list: if this text changes, lists already in
// output folders are no longer recognised and what they name stays.
constexpr std::string_view header = "# gaugehost output, removed by the next run into this folder";

// What any run may write besides its screenshots: the log, the summary, the world's trace and
// report, and the modules' sandbox.
constexpr const char* everyRun[] = {"events.jsonl", "summary.json", "trace.csv", "report.html",
                                    "home",         "sim",          "aircraft",  "modules"};

} // namespace

OutputManifest::~OutputManifest() { close(); }

bool OutputManifest::safeEntry(std::string_view entry) {
    if (entry.empty() || entry.size() > 4096 || entry.front() == '/' ||
        entry.find_first_of(std::string_view("\n\r\0", 3)) != std::string_view::npos) {
        return false;
    }
    const fs::path path{std::string(entry)};
    for (const fs::path& part : path) {
        // A trailing slash gives an empty last part, so "home/" is refused just as "a/../b" is.
        if (part == ".." || part == "." || part.empty()) {
            return false;
        }
    }
    return entry != fileName;
}

void OutputManifest::removeEarlierRun(const std::string& outDir) {
    const fs::path list = fs::path(outDir) / fileName;
    std::error_code ec;
    // The status is taken without following links, so a list that is itself a link is ignored.
    if (!fs::is_regular_file(fs::symlink_status(list, ec)) || fs::file_size(list, ec) > largestRead || ec) {
        return;
    }
    std::ifstream in(list, std::ios::binary);
    std::string line;
    if (!std::getline(in, line) || line != header) {
        return; // not a list this program wrote: leave the folder as it is
    }
    std::vector<std::string> entries;
    while (std::getline(in, line)) {
        if (safeEntry(line)) {
            entries.push_back(line);
        }
    }
    for (const std::string& entry : entries) {
        const fs::path path = fs::path(outDir) / entry;
        // remove_all takes a link away without following it, so nothing outside the folder goes.
        fs::remove_all(path, ec);
    }
}

bool OutputManifest::begin(const std::string& outDir, std::string& error) {
    close();
    removeEarlierRun(outDir);
    const std::string path = (fs::path(outDir) / fileName).string();
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr) {
        error = "cannot write " + path;
        return false;
    }
    std::fprintf(file_, "%.*s\n", static_cast<int>(header.size()), header.data());
    for (const char* name : everyRun) {
        add(name);
    }
    return true;
}

void OutputManifest::add(std::string_view relativePath) {
    if (file_ == nullptr || !safeEntry(relativePath)) {
        return;
    }
    std::fwrite(relativePath.data(), 1, relativePath.size(), file_);
    std::fputc('\n', file_);
    std::fflush(file_);
}

void OutputManifest::close() {
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
}

} // namespace gaugehost
