#include "tools/gaugehost/world/FlightTrace.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

namespace gaugehost::world {

FlightTrace::FlightTrace(std::vector<std::string> columns) : columns_(std::move(columns)) {}

FlightTrace::~FlightTrace() { closeCsv(); }

void FlightTrace::reserveRows(size_t rows) {
    times_.reserve(rows);
    values_.reserve(rows * columns_.size());
}

bool FlightTrace::openCsv(const std::string& path, std::string& error) {
    closeCsv();
    csv_ = std::fopen(path.c_str(), "w");
    if (csv_ == nullptr) {
        error = "cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    std::fputs("time", csv_);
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
    if (std::isnan(value)) {
        std::snprintf(buffer, size, "nan");
    } else if (std::isinf(value)) {
        std::snprintf(buffer, size, value > 0 ? "inf" : "-inf");
    } else {
        // Nine significant digits keep latitudes to a few centimetres and drop float noise.
        std::snprintf(buffer, size, "%.9g", value);
    }
}

void FlightTrace::writeCsvRow(size_t row) noexcept {
    char number[32];
    formatNumber(times_[row], number, sizeof number);
    std::fputs(number, csv_);
    for (size_t i = 0; i < columns_.size(); ++i) {
        formatNumber(value(row, i), number, sizeof number);
        std::fputc(',', csv_);
        std::fputs(number, csv_);
    }
    std::fputc('\n', csv_);
}

} // namespace gaugehost::world
