#include "tools/gaugehost/outputs/EventLog.h"

#include "platform/Platform.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace gaugehost {
// UTF-16 to UTF-8 for message texts, with the same conversion the modules use for their paths.
std::string EventLog::utf8(const std::u16string& text) { return platform::toUtf8(text); }

EventLog::~EventLog() { close(); }

bool EventLog::open(const std::string& path) {
    close();
    records_ = 0;
    std::string error;
    if (!file_.open(path, error)) {
        return false;
    }
    block_.reserve(blockBytes + blockBytes / 4);
    return true;
}

void EventLog::close() {
    if (file_.isOpen()) {
        file_.write(std::move(block_));
        block_ = std::string();
        file_.close();
    }
}

void EventLog::flush() {
    handOver();
    file_.flush();
}

void EventLog::handOver() {
    if (file_.isOpen() && !block_.empty()) {
        file_.write(std::move(block_));
        block_ = file_.spareBlock();
        block_.reserve(blockBytes + blockBytes / 4);
    }
}

EventLog::Record EventLog::record(std::string_view kind) {
    if (!file_.isOpen()) {
        return Record(nullptr);
    }
    if (!stampValid_) {
        stamp_ = "{\"t\":";
        appendNumber(stamp_, seconds_, std::chars_format::fixed, 3);
        stamp_ += ",\"frame\":";
        appendInteger(stamp_, frame_);
        stamp_ += ",\"kind\":";
        stampValid_ = true;
    }
    block_ += stamp_;
    appendJsonString(block_, kind);
    return Record(this);
}

void EventLog::appendLoggedNumber(double number) {
    uint64_t bits = 0;
    std::memcpy(&bits, &number, sizeof bits);
    static_assert(numberTexts == 16, "the slot is the hash's top four bits");
    NumberText& slot = numberTexts_[((bits ^ (bits >> 29)) * 0x9E3779B97F4A7C15ULL) >> 60];
    if (slot.length == 0 || slot.bits != bits) {
        const std::to_chars_result result =
            std::to_chars(slot.text, slot.text + sizeof slot.text, number, std::chars_format::general, 10);
        if (result.ec != std::errc()) {
            slot.length = 0;
            appendNumber(block_, number, std::chars_format::general, 10);
            return;
        }
        slot.bits = bits;
        slot.length = static_cast<uint8_t>(result.ptr - slot.text);
    }
    block_.append(slot.text, slot.length);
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
    std::string& block = log_->block_;
    block += "}\n";
    ++log_->records_;
    if (block.size() >= blockBytes) {
        log_->handOver();
    }
}

void EventLog::Record::key(std::string_view key) {
    log_->block_.push_back(',');
    appendJsonString(log_->block_, key);
    log_->block_.push_back(':');
}

EventLog::Record& EventLog::Record::field(std::string_view key, std::string_view text) {
    if (log_ != nullptr) {
        this->key(key);
        appendJsonString(log_->block_, text);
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
            log_->appendLoggedNumber(number);
        } else {
            log_->block_ += "null"; // JSON has no NaN or infinity
        }
    }
    return *this;
}

EventLog::Record& EventLog::Record::field(std::string_view key, int64_t number) {
    if (log_ != nullptr) {
        this->key(key);
        appendInteger(log_->block_, number);
    }
    return *this;
}

EventLog::Record& EventLog::Record::raw(std::string_view key, const char* json) {
    if (log_ != nullptr) {
        this->key(key);
        log_->block_ += json;
    }
    return *this;
}
} // namespace gaugehost
