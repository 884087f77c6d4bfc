#pragma once
// A fresh folder below the system's temporary folder, removed with everything in it when the object
// goes. Benchmarks of several builds or worktrees may run at once: a fixed name let one run rewrite
// the files another was reading (a failed run, or a SIGBUS on a mapped texture).
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace bench_support {

class TemporaryFolder {
public:
    // `prefix` names the folder: <temp>/<prefix>-XXXXXX. path() is empty when none could be made.
    explicit TemporaryFolder(const char* prefix) {
        std::error_code error;
        const std::filesystem::path base = std::filesystem::temp_directory_path(error);
        std::string pattern = ((error ? std::filesystem::path("/tmp") : base) / prefix).string() + "-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
    }
    ~TemporaryFolder() {
        if (!path_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(path_, ignored);
        }
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const noexcept { return path_; }

private:
    std::filesystem::path path_;
};

} // namespace bench_support
