#pragma once
// The run's trace: one row of chosen values per sample (every frame, or at a chosen interval),
// kept in memory for the report and streamed to a CSV file as the run goes, so that a run that dies
// still leaves most of its trace. Rows go to the file in blocks, formatted and written on the file's
// own thread: a frame only copies its row. With the capacity reserved up front a row costs no
// allocation.
#include "tools/gaugehost/system/BackgroundFile.h"

#include <cstddef>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace gaugehost::world {

class FlightTrace {
public:
    // The first column is always "time" (seconds); `columns` follow it.
    explicit FlightTrace(std::vector<std::string> columns);
    ~FlightTrace();
    FlightTrace(const FlightTrace&) = delete;
    FlightTrace& operator=(const FlightTrace&) = delete;

    // Rows are taken at most every `seconds` (0: every frame).
    void setInterval(double seconds) noexcept { interval_ = seconds > 0.0 ? seconds : 0.0; }
    double interval() const noexcept { return interval_; }
    void reserveRows(size_t rows);
    // Decimals written for each column (after "time", which keeps three): a fixed number of
    // decimals is much cheaper to format than significant digits, and a trace knows the resolution
    // each of its values needs. Trailing zeros are dropped. Without it, nine significant digits.
    void setDecimals(std::vector<int> decimals) { decimals_ = std::move(decimals); }

    // Starts streaming to a CSV file (header first); false with `error` set when it cannot be created.
    bool openCsv(const std::string& path, std::string& error);
    // Writes the last rows and closes the file; false when it could not be written whole.
    bool closeCsv() noexcept;

    // Whether a row is due at `seconds` (always for the first row).
    bool due(double seconds) const noexcept;
    // Adds a row; `values` has one value per column after "time" (missing ones read as NaN).
    void addRow(double seconds, std::span<const double> values);
    // Adds a row whose values `fill(std::span<double>)` writes in place, one per column after
    // "time" (those it leaves read as NaN): a row taken every frame is not copied on its way in.
    template <typename Fill> void addRowWith(double seconds, Fill&& fill) {
        const size_t first = values_.size();
        values_.resize(first + columns_.size(), std::numeric_limits<double>::quiet_NaN());
        fill(std::span<double>(values_.data() + first, columns_.size()));
        rowAdded(seconds);
    }

    // The CSV's first column, the virtual time in seconds; not one of columns().
    static constexpr const char* timeColumn = "time";
    size_t columnCount() const noexcept { return columns_.size(); } // without "time"
    const std::vector<std::string>& columns() const noexcept { return columns_; }
    // The index of a column, or -1.
    int column(std::string_view name) const noexcept;
    size_t rowCount() const noexcept { return times_.size(); }
    const std::vector<double>& times() const noexcept { return times_; }
    double value(size_t row, size_t column) const noexcept { return values_[row * columns_.size() + column]; }
    // One column over all rows (allocates: for the report, after the run).
    std::vector<double> series(size_t column) const;

    static void formatNumber(double value, char* buffer, size_t size) noexcept;
    // `decimals` 0..9; values too large for it are written as formatNumber writes them.
    static void formatFixed(double value, int decimals, char* buffer, size_t size) noexcept;

private:
    static constexpr size_t numberBytes = 40; // one formatted value, terminator included
    // Each block wakes the file's thread: rows go some hundreds of kilobytes at a time.
    static constexpr size_t rowsPerBlock = 1024;

    // The row's time, after its values: the interval and the file follow it.
    void rowAdded(double seconds);
    size_t blockCapacity() const noexcept { return rowsPerBlock * (columns_.size() + 1) * sizeof(double); }
    // Adds a row to the block for the file, and hands the block over when full.
    void addToBlock(size_t row);
    // Hands the rows gathered for the file to its thread.
    void writeBlock();
    // On the file's thread: the CSV lines of a block of rows, each its time and then its values.
    static void encodeRows(const void* trace, std::string_view block, std::string& text);

    std::vector<std::string> columns_;
    std::vector<double> times_;
    std::vector<double> values_;
    std::vector<int> decimals_;
    double interval_ = 0.0;
    double lastRow_ = 0.0;
    // The rows not yet handed to the file's thread, as they were taken (time, then the values).
    std::string block_;
    size_t blockRows_ = 0;
    std::vector<int> csvDecimals_; // as the file was opened: the thread reads them
    BackgroundFile csv_;
};

} // namespace gaugehost::world
