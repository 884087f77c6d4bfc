// The built-in scenario's report as a user sees it: opened in headless Chromium (Debian's
// package), without a console message, the verdict on the first screen, and small enough to open.
#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr const char* chromium = "/usr/bin/chromium";
constexpr int screenWidth = 1280;
constexpr int screenHeight = 800;
constexpr uintmax_t largestReport = 5u * 1024 * 1024;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Pixels of the first screen within a few steps of a colour (0xRRGGBB).
int pixelsNear(const fs::path& png, uint32_t colour) {
    cairo_surface_t* surface = cairo_image_surface_create_from_png(png.c_str());
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return -1;
    }
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    int count = 0;
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            bool near = true;
            for (int shift = 0; shift < 24; shift += 8) {
                const int a = static_cast<int>((row[x] >> shift) & 0xFFu);
                const int b = static_cast<int>((colour >> shift) & 0xFFu);
                near = near && std::abs(a - b) <= 3;
            }
            count += near ? 1 : 0;
        }
    }
    cairo_surface_destroy(surface);
    return count;
}

#if defined(GAUGEHOST_REAL_MODULES)
TEST(ReportInBrowser, TheBuiltInReportOpensCleanlyWithTheVerdictOnTheFirstScreen) {
    ASSERT_EQ(access(chromium, X_OK), 0)
        << "headless Chromium is needed for this test: install Debian's chromium (scripts/install-deps)";
    const fs::path folder =
        fs::path(::testing::TempDir()) / ("gaugehost-browser-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path out = folder / "out";
    const std::string run = "'" + std::string(GAUGEHOST_EXECUTABLE) + "' -q -o '" + out.string() + "' 2>'" +
                            (folder / "run.txt").string() + "'";
    ASSERT_EQ(std::system(run.c_str()), 0) << readFile(folder / "run.txt");
    const fs::path report = out / "report.html";
    ASSERT_TRUE(fs::exists(report));
    EXPECT_LE(fs::file_size(report), largestReport);

    // A fresh profile, nothing fetched in the background; the sandbox is left out only as root,
    // where Chromium refuses to start with it.
    const fs::path shot = folder / "first-screen.png";
    std::ostringstream command;
    command << chromium << " --headless" << (geteuid() == 0 ? " --no-sandbox" : "")
            << " --disable-gpu --user-data-dir='" << (folder / "profile").string() << "'"
            << " --disable-background-networking --disable-component-update --disable-sync"
            << " --disable-default-apps --no-first-run --hide-scrollbars --enable-logging=stderr --v=0"
            << " --window-size=" << screenWidth << "," << screenHeight << " --screenshot='" << shot.string()
            << "' 'file://" << report.string() << "' >'" << (folder / "chromium.txt").string() << "' 2>&1";
    ASSERT_EQ(std::system(command.str().c_str()), 0) << readFile(folder / "chromium.txt");
    const std::string log = readFile(folder / "chromium.txt");
    // The page has no scripts: any console message is something wrong with it.
    EXPECT_EQ(log.find(":CONSOLE"), std::string::npos) << log;

    const int passed = pixelsNear(shot, 0xDFF3DF);
    const int failed = pixelsNear(shot, 0xFBE0E0);
    ASSERT_GE(passed, 0) << "no screenshot: " << log;
    EXPECT_GT(passed + failed, 10000) << "the verdict is not on the first screen";
    EXPECT_GT(passed, failed) << "the built-in scenario passes";
    fs::remove_all(folder);
}
#endif

} // namespace
