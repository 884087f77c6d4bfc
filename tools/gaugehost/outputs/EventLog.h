#pragma once
// The run's event log: one JSON object per line (JSON Lines), each stamped with the virtual time
// and frame number: key events, SimConnect traffic, sounds, message boxes, named-variable writes,
// screenshots and expectation results.
#include <charconv>
#include <concepts>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace gaugehost {

class EventLog {
public:
    class Record {
    public:
        Record(const Record&) = delete;
        Record& operator=(const Record&) = delete;
        ~Record(); // writes the line

        Record& field(std::string_view key, std::string_view text);
        Record& field(std::string_view key, const char* text) { return field(key, std::string_view(text)); }
        Record& field(std::string_view key, const std::u16string& text);
        Record& field(std::string_view key, const char16_t* text) { return field(key, std::u16string(text)); }
        Record& field(std::string_view key, double number);
        Record& field(std::string_view key, int64_t number);
        Record& field(std::string_view key, int32_t number) {
            return field(key, static_cast<int64_t>(number));
        }
        Record& field(std::string_view key, uint32_t number) {
            return field(key, static_cast<int64_t>(number));
        }
        // Only a real bool: a pointer must never turn into true.
        template <typename Flag>
        requires std::same_as<Flag, bool> Record& field(std::string_view key, Flag flag) {
            return flag ? raw(key, "true") : raw(key, "false");
        }

    private:
        friend class EventLog;
        explicit Record(EventLog* log) : log_(log) {}
        void key(std::string_view key);
        Record& raw(std::string_view key, const char* json);
        EventLog* log_; // null: the log is closed and the record is dropped
    };

    EventLog() = default;
    EventLog(const EventLog&) = delete;
    EventLog& operator=(const EventLog&) = delete;
    ~EventLog();

    // Opens (truncates) the log file; false when it cannot be created.
    bool open(const std::string& path);
    void close();
    bool isOpen() const noexcept { return file_ != nullptr; }

    void setClock(double seconds, int64_t frame) noexcept {
        seconds_ = seconds;
        frame_ = frame;
    }
    // A record of this kind at the current time; written when the returned object goes.
    Record record(std::string_view kind);
    int64_t recordCount() const noexcept { return records_; }

    static void appendJsonString(std::string& out, std::string_view text);
    // `number` as printf's "%.*f" (fixed) or "%.*g" (general) writes it.
    static void appendNumber(std::string& out, double number, std::chars_format format, int precision);
    static void appendInteger(std::string& out, int64_t number);
    static std::string utf8(const std::u16string& text);

private:
    std::FILE* file_ = nullptr;
    std::string line_;
    double seconds_ = 0.0;
    int64_t frame_ = 0;
    int64_t records_ = 0;
};

} // namespace gaugehost
