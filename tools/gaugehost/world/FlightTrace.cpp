#include "tools/gaugehost/world/FlightTrace.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace gaugehost::world {

FlightTrace::FlightTrace(std::vector<std::string> columns)
    : columns_(std::move(columns)), line_((columns_.size() + 1) * (numberBytes + 1) + 1) {}

FlightTrace::~FlightTrace() { closeCsv(); }

void FlightTrace::reserveRows(size_t rows) {
    // Filled once and emptied: the memory is touched now, so the frames do not take its page faults.
    times_.resize(rows);
    times_.clear();
    values_.resize(rows * columns_.size());
    values_.clear();
}

bool FlightTrace::openCsv(const std::string& path, std::string& error) {
    closeCsv();
    csv_ = std::fopen(path.c_str(), "wb");
    if (csv_ == nullptr) {
        error = "cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    // A large buffer: the file is written a few hundred rows at a time, not every few frames.
    csvBuffer_.resize(csvBufferBytes);
    std::setvbuf(csv_, csvBuffer_.data(), _IOFBF, csvBuffer_.size());
    std::fputs(timeColumn, csv_);
    for (const std::string& name : columns_) {
        std::fputc(',', csv_);
        std::fputs(name.c_str(), csv_);
    }
    std::fputc('\n', csv_);
    for (size_t row = 0; row < times_.size(); ++row) {
        writeCsvRow(row);
    }
    return true;
}

void FlightTrace::closeCsv() noexcept {
    if (csv_ != nullptr) {
        std::fclose(csv_);
        csv_ = nullptr;
    }
}

bool FlightTrace::due(double seconds) const noexcept {
    return times_.empty() || interval_ <= 0.0 || seconds - lastRow_ >= interval_ - 1e-9;
}

void FlightTrace::addRow(double seconds, std::span<const double> values) {
    times_.push_back(seconds);
    for (size_t i = 0; i < columns_.size(); ++i) {
        values_.push_back(i < values.size() ? values[i] : std::numeric_limits<double>::quiet_NaN());
    }
    lastRow_ = seconds;
    if (csv_ != nullptr) {
        writeCsvRow(times_.size() - 1);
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

void FlightTrace::formatFixed(double value, int decimals, char* buffer, size_t size) noexcept {
    static constexpr double scales[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    if (decimals < 0 || decimals > 9 || !(std::fabs(value) < 1e9) || size < 32) {
        formatNumber(value, buffer, size);
        return;
    }
    // Whole units of the last decimal, then the digits with the point put in.
    const double scaled = std::round(std::fabs(value) * scales[decimals]);
    auto units = static_cast<uint64_t>(scaled);
    char digits[24];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + units % 10);
        units /= 10;
    } while (units != 0 || count <= decimals);
    char* out = buffer;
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

void FlightTrace::writeCsvRow(size_t row) noexcept {
    // The row is formatted into one buffer (sized once) and written in one call: the stream locks
    // once per row instead of once per value.
    char* out = line_.data();
    formatFixed(times_[row], 3, out, numberBytes);
    out += std::strlen(out);
    const bool fixed = decimals_.size() == columns_.size();
    for (size_t i = 0; i < columns_.size(); ++i) {
        *out++ = ',';
        if (fixed) {
            formatFixed(value(row, i), decimals_[i], out, numberBytes);
        } else {
            formatNumber(value(row, i), out, numberBytes);
        }
        out += std::strlen(out);
    }
    *out++ = '\n';
    std::fwrite(line_.data(), 1, static_cast<size_t>(out - line_.data()), csv_);
}

} // namespace gaugehost::world
