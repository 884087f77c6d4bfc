#pragma once
// Opening a gaugehost report in headless Chromium (Debian's package) as a user's browser would:
// a copy of the page beside it gets a script that reports on the console when the page has loaded
// and two frames have been painted after it, counted from the navigation's start, so that the page's
// own time is read apart from Chromium's start-up. Shared by the browser test and the benchmark.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace testing_host {

inline constexpr const char* CHROMIUM = "/usr/bin/chromium";

inline std::string readWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Writes report-timed.html beside the report; false when the page has no </body>.
inline bool writeTimedCopy(const std::filesystem::path& report, std::filesystem::path& timed) {
    static constexpr const char* timingScript = R"(<script>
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
    std::string page = readWholeFile(report);
    const size_t bodyEnd = page.rfind("</body>");
    if (bodyEnd == std::string::npos) {
        return false;
    }
    page.insert(bodyEnd, timingScript);
    timed = report.parent_path() / "report-timed.html";
    std::ofstream(timed, std::ios::binary) << page;
    return true;
}

struct ChromiumVisit {
    int status = -1;                       // Chromium's exit status as std::system gives it
    std::string log;                       // everything Chromium printed
    std::string timing;                    // "report-timing loaded=... painted=..." or empty
    std::vector<std::string> otherConsole; // console lines that are not the timing
    std::optional<double> paintedMs() const {
        const size_t at = timing.find("painted=");
        if (at == std::string::npos) {
            return std::nullopt;
        }
        return std::stod(timing.substr(at + 8));
    }
};

// Opens `page` with a fresh profile in `scratch`, nothing fetched in the background, and takes a
// screenshot of the first screen to `shot`. The sandbox is left out only as root, where Chromium
// refuses to start with it.
inline ChromiumVisit visitInChromium(const std::filesystem::path& page, const std::filesystem::path& scratch,
                                     const std::filesystem::path& shot, int width, int height) {
    const std::filesystem::path logFile = scratch / "chromium.txt";
    std::ostringstream command;
    command << CHROMIUM << " --headless" << (geteuid() == 0 ? " --no-sandbox" : "")
            << " --disable-gpu --user-data-dir='" << (scratch / "profile").string() << "'"
            << " --disable-background-networking --disable-component-update --disable-sync"
            << " --disable-default-apps --no-first-run --hide-scrollbars --enable-logging=stderr --v=0"
            << " --window-size=" << width << "," << height << " --screenshot='" << shot.string()
            << "' 'file://" << page.string() << "' >'" << logFile.string() << "' 2>&1";
    ChromiumVisit visit;
    visit.status = std::system(command.str().c_str());
    visit.log = readWholeFile(logFile);
    std::istringstream lines(visit.log);
    for (std::string line; std::getline(lines, line);) {
        if (line.find(":CONSOLE") == std::string::npos) {
            continue;
        }
        const size_t start = line.find("\"report-timing ");
        if (visit.timing.empty() && start != std::string::npos) {
            visit.timing = line.substr(start + 1, line.find('"', start + 1) - start - 1);
        } else {
            visit.otherConsole.push_back(line);
        }
    }
    return visit;
}

} // namespace testing_host
