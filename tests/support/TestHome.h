#pragma once
// A private HOME for one test, whose Documents folder holds (or, on request, lacks) the variant folder
// the devices keep their state files in. The test process never loads a module named Zarn.so, so the
// files live in the second variant's folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

class TestHome {
public:
    explicit TestHome(bool withVariantFolder = true) {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "-" + info->name();
        for (char& c : name) {
            if (c == '/') {
                c = '_';
            }
        }
        home_ =
            std::filesystem::temp_directory_path() / ("devices-" + std::to_string(::getpid()) + "-" + name);
        std::filesystem::remove_all(home_);
        std::filesystem::create_directories(withVariantFolder ? folder() : home_ / "Documents");
        ::setenv("HOME", home_.c_str(), 1);
    }
    ~TestHome() { std::filesystem::remove_all(home_); }
    TestHome(const TestHome&) = delete;
    TestHome& operator=(const TestHome&) = delete;

    std::filesystem::path folder() const { return home_ / "Documents" / "Brelk" / "FSX" / "Toviwing"; }
    std::filesystem::path file(const std::string& name) const { return folder() / name; }
    std::filesystem::path comFile(int index) const {
        return folder() / ("Com_" + std::to_string(index) + ".txt");
    }

    // The names in the variant folder (or in `folder`) that end in ".tmp": what saves left behind.
    std::vector<std::string> temporaries() const { return temporariesIn(folder()); }
    static std::vector<std::string> temporariesIn(const std::filesystem::path& folder) {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".tmp") == 0) {
                names.push_back(name);
            }
        }
        return names;
    }

    static std::string read(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void write(const std::filesystem::path& path, const std::string& bytes) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
    }

private:
    std::filesystem::path home_;
};
