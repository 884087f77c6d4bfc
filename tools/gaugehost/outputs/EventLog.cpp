#include "tools/gaugehost/outputs/EventLog.h"

#include "platform/Platform.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace gaugehost {
// UTF-16 to UTF-8 for message texts, with the same conversion the modules use for their paths.
std::string EventLog::utf8(const std::u16string& text) { return platform::toUtf8(text); }

EventLog::~EventLog() { close(); }

bool EventLog::open(const std::string& path) {
    close();
    file_ = std::fopen(path.c_str(), "wb");
    records_ = 0;
    return file_ != nullptr;
}

void EventLog::close() {
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
}

EventLog::Record EventLog::record(std::string_view kind) {
    if (file_ == nullptr) {
        return Record(nullptr);
    }
    line_.clear();
    line_ += "{\"t\":";
    appendNumber(line_, seconds_, std::chars_format::fixed, 3);
    line_ += ",\"frame\":";
    appendInteger(line_, frame_);
    line_ += ",\"kind\":";
    appendJsonString(line_, kind);
    return Record(this);
}

namespace {

bool needsEscape(char c) noexcept { return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20; }

} // namespace

// As printf writes it with the same precision ("%.3f", "%.10g"), without its format parsing.
void EventLog::appendNumber(std::string& out, double number, std::chars_format format, int precision) {
    char buffer[64];
    const std::to_chars_result result =
        std::to_chars(buffer, buffer + sizeof buffer, number, format, precision);
    if (result.ec == std::errc()) {
        out.append(buffer, result.ptr);
    } else {
        std::snprintf(buffer, sizeof buffer, format == std::chars_format::fixed ? "%.*f" : "%.*g", precision,
                      number);
        out += buffer;
    }
}

void EventLog::appendInteger(std::string& out, int64_t number) {
    char buffer[24];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, number);
    out.append(buffer, result.ptr);
}

void EventLog::appendJsonString(std::string& out, std::string_view text) {
    out.push_back('"');
    // Most texts need no escape: they are copied in runs up to the next character that does.
    size_t start = 0;
    while (start < text.size()) {
        size_t end = start;
        while (end < text.size() && !needsEscape(text[end])) {
            ++end;
        }
        out.append(text.data() + start, end - start);
        if (end == text.size()) {
            break;
        }
        start = end + 1;
        const char c = text[end];
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default: { // the other control characters
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
            out += escaped;
        }
        }
    }
    out.push_back('"');
}

EventLog::Record::~Record() {
    if (log_ == nullptr) {
        return;
    }
    log_->line_ += "}\n";
    std::fwrite(log_->line_.data(), 1, log_->line_.size(), log_->file_);
    ++log_->records_;
}

void EventLog::Record::key(std::string_view key) {
    log_->line_.push_back(',');
    appendJsonString(log_->line_, key);
    log_->line_.push_back(':');
}

EventLog::Record& EventLog::Record::field(std::string_view key, std::string_view text) {
    if (log_ != nullptr) {
        this->key(key);
        appendJsonString(log_->line_, text);
    }
    return *this;
}

EventLog::Record& EventLog::Record::field(std::string_view key, const std::u16string& text) {
    return field(key, std::string_view(utf8(text)));
}

EventLog::Record& EventLog::Record::field(std::string_view key, double number) {
    if (log_ != nullptr) {
        this->key(key);
        if (std::isfinite(number)) {
            appendNumber(log_->line_, number, std::chars_format::general, 10);
        } else {
            log_->line_ += "null"; // JSON has no NaN or infinity
        }
    }
    return *this;
}

EventLog::Record& EventLog::Record::field(std::string_view key, int64_t number) {
    if (log_ != nullptr) {
        this->key(key);
        appendInteger(log_->line_, number);
    }
    return *this;
}

EventLog::Record& EventLog::Record::raw(std::string_view key, const char* json) {
    if (log_ != nullptr) {
        this->key(key);
        log_->line_ += json;
    }
    return *this;
}
} // namespace gaugehost
