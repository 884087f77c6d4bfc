// The built-in scenario's report as a user sees it: opened in headless Chromium (Debian's
// package), without a console message, the verdict on the first screen, small enough to open. How
// long the page takes to load and paint is measured by the report benchmark (bench/gaugehost), not
// here: a timed test fails on a busy machine for no fault of the page.
#include "tests/support/ReportInChromium.h"
#include "tests/support/ScratchFolder.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr int screenWidth = 1280;
constexpr int screenHeight = 800;
constexpr uintmax_t largestReport = 5u * 1024 * 1024;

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
    ASSERT_EQ(access(testing_host::CHROMIUM, X_OK), 0)
        << "headless Chromium is needed for this test: install Debian's chromium (scripts/install-deps)";
    const fs::path folder = testing_host::scratchFolder();
    const fs::path out = folder / "out";
    const std::string run = "'" + std::string(GAUGEHOST_EXECUTABLE) + "' -q -o '" + out.string() + "' 2>'" +
                            (folder / "run.txt").string() + "'";
    ASSERT_EQ(std::system(run.c_str()), 0) << testing_host::readWholeFile(folder / "run.txt");
    const fs::path built = out / "report.html";
    ASSERT_TRUE(fs::exists(built));
    EXPECT_LE(fs::file_size(built), largestReport);
    fs::path report;
    ASSERT_TRUE(testing_host::writeTimedCopy(built, report)) << "the report has no </body>";

    const fs::path shot = folder / "first-screen.png";
    const testing_host::ChromiumVisit visit =
        testing_host::visitInChromium(report, folder, shot, screenWidth, screenHeight);
    ASSERT_EQ(visit.status, 0) << visit.log;
    // The page has no scripts: any console message but the timing is something wrong with it.
    for (const std::string& line : visit.otherConsole) {
        ADD_FAILURE() << "console message: " << line;
    }
    ASSERT_TRUE(visit.paintedMs().has_value()) << "the page reported no timing: " << visit.log;
    std::cout << "[ report    ] " << fs::file_size(built) << " bytes, " << visit.timing << " (ms)\n";

    const int passed = pixelsNear(shot, 0xDFF3DF);
    const int failed = pixelsNear(shot, 0xFBE0E0);
    ASSERT_GE(passed, 0) << "no screenshot: " << visit.log;
    EXPECT_GT(passed + failed, 10000) << "the verdict is not on the first screen";
    EXPECT_GT(passed, failed) << "the built-in scenario passes";
    fs::remove_all(folder);
}
#endif

} // namespace
