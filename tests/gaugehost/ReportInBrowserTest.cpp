// The built-in scenario's report as a user sees it: opened in headless Chromium (Debian's
// package), without a console message, the verdict on the first screen, small enough to open and
// loaded and painted within a second of the page's own time (not Chromium's start-up).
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

constexpr const char* chromium = "/usr/bin/chromium";
constexpr int screenWidth = 1280;
constexpr int screenHeight = 800;
constexpr uintmax_t largestReport = 5u * 1024 * 1024;
constexpr double slowestRenderMs = 1000.0;

// The page has no scripts of its own; a copy of it gets this one, which reports on the console when
// the page has loaded and two frames have been painted after it, counted from the navigation's start.
constexpr const char* timingScript = R"(<script>
addEventListener('load', () => {
  const loaded = performance.now();
  requestAnimationFrame(() => requestAnimationFrame(() => {
    const paint = performance.getEntriesByName('first-contentful-paint')[0];
    console.log('report-timing loaded=' + loaded.toFixed(1) + ' painted=' + performance.now().toFixed(1) +
                ' first-contentful-paint=' + (paint ? paint.startTime.toFixed(1) : 'none'));
  }));
});
</script>
)";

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
    const fs::path folder = testing_host::scratchFolder();
    const fs::path out = folder / "out";
    const std::string run = "'" + std::string(GAUGEHOST_EXECUTABLE) + "' -q -o '" + out.string() + "' 2>'" +
                            (folder / "run.txt").string() + "'";
    ASSERT_EQ(std::system(run.c_str()), 0) << readFile(folder / "run.txt");
    const fs::path built = out / "report.html";
    ASSERT_TRUE(fs::exists(built));
    EXPECT_LE(fs::file_size(built), largestReport);
    // The timed copy beside it, so that whatever the page links to is found as from the report.
    std::string page = readFile(built);
    const size_t bodyEnd = page.rfind("</body>");
    ASSERT_NE(bodyEnd, std::string::npos) << "the report has no </body>";
    page.insert(bodyEnd, timingScript);
    const fs::path report = out / "report-timed.html";
    std::ofstream(report, std::ios::binary) << page;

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
    // The page has no scripts: any console message but the timing is something wrong with it.
    std::istringstream lines(log);
    std::string timing;
    for (std::string line; std::getline(lines, line);) {
        if (line.find(":CONSOLE") == std::string::npos) {
            continue;
        }
        if (timing.empty() && line.find("\"report-timing ") != std::string::npos) {
            timing = line;
        } else {
            ADD_FAILURE() << "console message: " << line;
        }
    }
    ASSERT_FALSE(timing.empty()) << "the page reported no timing: " << log;
    const size_t start = timing.find("report-timing ");
    const std::string figures = timing.substr(start, timing.find('"', start) - start);
    std::cout << "[ report    ] " << fs::file_size(built) << " bytes, " << figures << " (ms)\n";
    const size_t painted = figures.find("painted=");
    ASSERT_NE(painted, std::string::npos) << figures;
    EXPECT_LT(std::stod(figures.substr(painted + 8)), slowestRenderMs)
        << "the report took longer than a second to load and paint: " << figures;

    const int passed = pixelsNear(shot, 0xDFF3DF);
    const int failed = pixelsNear(shot, 0xFBE0E0);
    ASSERT_GE(passed, 0) << "no screenshot: " << log;
    EXPECT_GT(passed + failed, 10000) << "the verdict is not on the first screen";
    EXPECT_GT(passed, failed) << "the built-in scenario passes";
    fs::remove_all(folder);
}
#endif

} // namespace
