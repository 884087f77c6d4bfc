#pragma once
// Scratch folders for tests that run gaugehost or write its outputs: each test gets an empty
// TempDir()/gaugehost-tests-<pid>/<suite>/<test>. ctest starts one process per test, and a built-in run
// writes tens of megabytes, so the process's whole gaugehost-tests-<pid> folder is removed when it exits
// with every test passed; a failing run keeps it, for the one who looks into the failure.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace testing_host {

class ScratchRoot {
public:
    ScratchRoot()
        : path_(std::filesystem::path(::testing::TempDir()) /
                ("gaugehost-tests-" + std::to_string(getpid()))) {}
    ScratchRoot(const ScratchRoot&) = delete;
    ScratchRoot& operator=(const ScratchRoot&) = delete;
    ~ScratchRoot() {
        if (::testing::UnitTest::GetInstance()->Passed()) {
            std::error_code ignored;
            std::filesystem::remove_all(path_, ignored);
        }
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The current test's folder below the process's root, emptied and made.
inline std::filesystem::path scratchFolder() {
    // Removed at exit: function-local statics end then, and the test results outlive them.
    static ScratchRoot root;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::filesystem::path folder = root.path();
    if (info != nullptr) {
        folder = folder / info->test_suite_name() / info->name();
    }
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

} // namespace testing_host
