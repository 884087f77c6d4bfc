#pragma once
// The list of what a run wrote into its output folder (<out>/.gaugehost-files). The next run into
// the same folder removes exactly those files and folders first, so that nothing of an earlier run
// (a screenshot the scenario no longer takes, a report the world no longer writes) is mistaken for
// this run's, and nothing else in the folder is touched.
#include <cstdio>
#include <string>
#include <string_view>

namespace gaugehost {

class OutputManifest {
public:
    static constexpr const char* fileName = ".gaugehost-files";
    // A manifest larger than this is not one of ours (a run lists some hundreds of names).
    static constexpr size_t largestRead = 4u << 20;

    OutputManifest() = default;
    ~OutputManifest();
    OutputManifest(const OutputManifest&) = delete;
    OutputManifest& operator=(const OutputManifest&) = delete;

    // Removes what the earlier run listed (nothing when there is no list, or it is not ours) and
    // starts this run's list with the files every run may write. False with `error` when the list
    // cannot be written.
    bool begin(const std::string& outDir, std::string& error);
    // One more file or folder, relative to the output folder, listed at once (a run that is killed
    // still leaves its list behind).
    void add(std::string_view relativePath);
    void close();

    // Whether a listed name may be removed: relative, inside the folder, one line.
    static bool safeEntry(std::string_view entry);

private:
    void removeEarlierRun(const std::string& outDir);

    std::FILE* file_ = nullptr;
};

} // namespace gaugehost
