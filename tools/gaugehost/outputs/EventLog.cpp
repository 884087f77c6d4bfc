#include "tools/gaugehost/outputs/EventLog.h"

#include "platform/Platform.h"

#include <cmath>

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
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "{\"t\":%.3f,\"frame\":%lld,\"kind\":", seconds_,
                  static_cast<long long>(frame_));
    line_ += stamp;
    appendJsonString(line_, kind);
    return Record(this);
}

void EventLog::appendJsonString(std::string& out, std::string_view text) {
    out.push_back('"');
    for (char c : text) {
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
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                out += escaped;
            } else {
                out.push_back(c);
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
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, "%.10g", number);
            log_->line_ += buffer;
        } else {
            log_->line_ += "null"; // JSON has no NaN or infinity
        }
    }
    return *this;
}

EventLog::Record& EventLog::Record::field(std::string_view key, int64_t number) {
    if (log_ != nullptr) {
        this->key(key);
        log_->line_ += std::to_string(number);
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
