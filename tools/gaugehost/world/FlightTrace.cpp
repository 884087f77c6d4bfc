/*
 * Collects rows of samples in memory and, while a CSV file is open, copies them as raw doubles
 * into blocks that the file's thread turns into text. Values lie row after row in one flat array,
 * with the times in a parallel one. A new row goes through rowAdded to addToBlock, and a full
 * block goes to the file with encodeRows as its formatter. That formatter reads this object
 * through a plain pointer, so the columns and the decimals copied at opening must stay unchanged
 * until the file is closed.
 */
#include "tools/gaugehost/world/FlightTrace.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

namespace gaugehost::world {

FlightTrace::FlightTrace(std::vector<std::string> columns) : columns_(std::move(columns)) {}

// Hands over the last, partly filled block, which would otherwise be lost.
FlightTrace::~FlightTrace() { closeCsv(); }

// Has to run before the first row, since clearing drops the rows already held; the capacity stays.
void FlightTrace::reserveRows(size_t rows) {
    // Filled once and emptied: the memory is touched now, so the frames do not take its page faults.
    times_.resize(rows);
    times_.clear();
    values_.resize(rows * columns_.size());
    values_.clear();
    // The same for the blocks of rows for the file, which go round.
    block_.resize(blockCapacity());
    block_.clear();
    csv_.prepareBlocks(BackgroundFile::mostSpare, blockCapacity());
}

bool FlightTrace::openCsv(const std::string& path, std::string& error) {
    // The earlier file is finished first, because its thread may still be reading the decimals
    // replaced below. If opening fails, rows are still kept in memory.
    closeCsv();
    if (!csv_.open(path, error)) {
        return false;
    }
    std::string header = timeColumn;
    for (const std::string& name : columns_) {
        header += ',';
        header += name;
    }
    header += '\n';
    csv_.write(std::move(header));
    csvDecimals_ = decimals_;
    block_.reserve(blockCapacity());
    blockRows_ = 0;
    // The rows taken before the file was opened.
    for (size_t row = 0; row < times_.size(); ++row) {
        addToBlock(row);
    }
    return true;
}

bool FlightTrace::closeCsv() noexcept {
    if (!csv_.isOpen()) {
        return true;
    }
    if (blockRows_ > 0) {
        csv_.write(std::move(block_), &encodeRows, this);
    }
    const bool written = csv_.close();
    // A moved-from string has unspecified contents, so a fresh one takes its place.
    block_ = std::string();
    blockRows_ = 0;
    return written;
}

bool FlightTrace::due(double seconds) const noexcept {
    // The tolerance accepts rounding: 0.3 - 0.2 falls just short of 0.1 yet counts as due. Time
    // runs from the last row taken, so an interval of 0.05 s at 30 frames per second gives every
    // second frame.
    return times_.empty() || interval_ <= 0.0 || seconds - lastRow_ >= interval_ - 1e-9;
}

void FlightTrace::addRow(double seconds, std::span<const double> values) {
    addRowWith(seconds, [values](std::span<double> row) {
        // Surplus values are dropped, and columns without a value keep the NaN that addRowWith
        // filled in.
        std::copy_n(values.begin(), std::min(values.size(), row.size()), row.begin());
    });
}

void FlightTrace::rowAdded(double seconds) {
    times_.push_back(seconds);
    lastRow_ = seconds;
    if (csv_.isOpen()) {
        addToBlock(times_.size() - 1);
    }
}

int FlightTrace::column(std::string_view name) const noexcept {
    for (size_t i = 0; i < columns_.size(); ++i) {
        if (columns_[i] == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::vector<double> FlightTrace::series(size_t column) const {
    std::vector<double> result;
    // An unknown column gives an empty series; a -1 from column() converted to size_t ends up here
    // too.
    if (column >= columns_.size()) {
        return result;
    }
    result.reserve(times_.size());
    for (size_t row = 0; row < times_.size(); ++row) {
        result.push_back(value(row, column));
    }
    return result;
}

void FlightTrace::formatNumber(double value, char* buffer, size_t size) noexcept {
    if (size == 0) {
        return;
    }
    // Spelled out here because library formatting may add a sign to NaN.
    if (std::isnan(value)) {
        std::snprintf(buffer, size, "nan");
        return;
    }
    if (std::isinf(value)) {
        std::snprintf(buffer, size, value > 0 ? "inf" : "-inf");
        return;
    }
    // Nine significant digits keep latitudes to a few centimetres and drop float noise; to_chars is
    // several times faster than printf, which matters with a row every frame.
    const std::to_chars_result result =
        std::to_chars(buffer, buffer + size - 1, value, std::chars_format::general, 9);
    *(result.ec == std::errc() ? result.ptr : buffer) = '\0';
}

// Works on an integer count of the last decimal, with digits stored lowest first. For -12.34 with
// 3 decimals the count is 12340; one trailing zero is dropped and "-12.34" comes out.
void FlightTrace::formatFixed(double value, int decimals, char* buffer, size_t size) noexcept {
    static constexpr double scales[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    // Below 1e9 with 9 decimals the count stays within 1e18, which fits 64 bits and the digit
    // array. The negated comparison also sends NaN to formatNumber.
    if (decimals < 0 || decimals > 9 || !(std::fabs(value) < 1e9) || size < 32) {
        formatNumber(value, buffer, size);
        return;
    }
    // Whole units of the last decimal, then the digits with the point put in.
    const double scaled = std::round(std::fabs(value) * scales[decimals]);
    auto units = static_cast<uint64_t>(scaled);
    char digits[24];
    int count = 0;
    // Runs until there is a digit before the point as well: 0.05 with 3 decimals yields 0050,
    // written as "0.05".
    do {
        digits[count++] = static_cast<char>('0' + units % 10);
        units /= 10;
    } while (units != 0 || count <= decimals);
    char* out = buffer;
    // A small negative value that rounds to zero is written as "0", not "-0".
    if (value < 0.0 && scaled != 0.0) {
        *out++ = '-';
    }
    for (int i = count - 1; i >= decimals; --i) {
        *out++ = digits[i];
    }
    int last = 0; // drop trailing zeros of the decimals
    while (last < decimals && digits[last] == '0') {
        ++last;
    }
    if (last < decimals) {
        *out++ = '.';
        for (int i = decimals - 1; i >= last; --i) {
            *out++ = digits[i];
        }
    }
    *out = '\0';
}

void FlightTrace::addToBlock(size_t row) {
    block_.append(reinterpret_cast<const char*>(times_.data() + row), sizeof(double));
    block_.append(reinterpret_cast<const char*>(values_.data() + row * columns_.size()),
                  columns_.size() * sizeof(double));
    if (++blockRows_ >= rowsPerBlock) {
        writeBlock();
    }
}

void FlightTrace::writeBlock() {
    if (blockRows_ == 0) {
        return;
    }
    // The full block moves to the file's thread and a spare takes its place, so reserving costs
    // nothing when the spare already has the room.
    csv_.write(std::move(block_), &encodeRows, this);
    block_ = csv_.spareBlock();
    block_.reserve(blockCapacity());
    blockRows_ = 0;
}

// Touches only the block, the column names and the copied decimals, never the times or values,
// whose arrays may be reallocated by new rows meanwhile.
void FlightTrace::encodeRows(const void* context, std::string_view block, std::string& text) {
    const auto& trace = *static_cast<const FlightTrace*>(context);
    const size_t columns = trace.columns_.size();
    // Decimals count only when there is one for each column; a list of another length falls back
    // to nine significant digits.
    const bool fixed = trace.csvDecimals_.size() == columns;
    const size_t rowBytes = (columns + 1) * sizeof(double);
    char number[numberBytes];
    for (size_t at = 0; at + rowBytes <= block.size(); at += rowBytes) {
        double value = 0.0;
        // Copied out byte by byte because a string's storage need not be aligned for doubles.
        std::memcpy(&value, block.data() + at, sizeof value);
        formatFixed(value, 3, number, sizeof number);
        text += number;
        for (size_t i = 0; i < columns; ++i) {
            std::memcpy(&value, block.data() + at + (i + 1) * sizeof(double), sizeof value);
            text += ',';
            if (fixed) {
                formatFixed(value, trace.csvDecimals_[i], number, sizeof number);
            } else {
                formatNumber(value, number, sizeof number);
            }
            text += number;
        }
        text += '\n';
    }
}

} // namespace gaugehost::world
