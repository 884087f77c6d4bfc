#pragma once
// The run's event log: one JSON object per line (JSON Lines), each stamped with the virtual time
// and frame number: key events, SimConnect traffic, sounds, message boxes, named-variable writes,
// screenshots and expectation results. Records are gathered in blocks and written on the file's own
// thread: a frame that logs a few named-variable writes does not wait for the file system. The
// named-variable writes, most of the log, are even kept as their values and made into JSON there.
#include "tools/gaugehost/system/BackgroundFile.h"

#include <array>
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
    bool isOpen() const noexcept { return file_.isOpen(); }
    // Puts the lines gathered so far in the file, for a reader of the file while the run goes on
    // (the live cockpit's view of the log).
    void flush();

    void setClock(double seconds, int64_t frame) noexcept {
        seconds_ = seconds;
        frame_ = frame;
        stampValid_ = false;
    }
    // A record of this kind at the current time; written when the returned object goes.
    Record record(std::string_view kind);
    // A "named_write" record at the current time: name, value, old and source, as record() with
    // those fields would write it.
    void namedWrite(std::string_view name, double value, double old, std::string_view source);
    int64_t recordCount() const noexcept { return records_; }

    static void appendJsonString(std::string& out, std::string_view text);
    // `number` as printf's "%.*f" (fixed) or "%.*g" (general) writes it.
    static void appendNumber(std::string& out, double number, std::chars_format format, int precision);
    static void appendInteger(std::string& out, int64_t number);
    static std::string utf8(const std::u16string& text);

private:
    // Lines gathered before they go to the file's thread: some two thousand records. Each block
    // wakes the thread, which costs the frame more than the block's memory.
    static constexpr size_t blockBytes = size_t{256} * 1024;
    static constexpr size_t blockCapacity = blockBytes + blockBytes / 4; // the last entry goes past

    // The texts of numbers written lately, kept by their bits: a named variable's "old" is the
    // "value" of its last write, so most numbers of a busy log are written twice.
    class NumberTexts {
    public:
        // The number as record() writes a number field ("%.10g", null when not finite).
        void append(std::string& out, double number);

    private:
        struct Text {
            uint64_t bits = 0;
            uint8_t length = 0; // 0: empty
            char text[31] = {};
        };
        std::array<Text, 16> texts_{};
    };
    // The start of a line at a time: its time and frame, up to the kind.
    static void appendStamp(std::string& out, double seconds, int64_t frame);
    // Hands the records gathered so far to the file's thread.
    void handOver();
    // On the file's thread: a block's entries as lines of JSON.
    static void encode(const void* log, std::string_view block, std::string& text);
    void encodeNamedWrite(std::string_view entry, std::string& text);

    // A block is a run of entries, each a tag and then
    static constexpr char lineEntry = 'L';  // the line's length (uint32_t) and the line
    static constexpr char namedEntry = 'N'; // a NamedWrite, the name and the source
    struct NamedWrite {
        double seconds;
        int64_t frame;
        double value;
        double old;
        uint32_t nameLength;
        uint32_t sourceLength;
    };

    BackgroundFile file_;
    std::string block_;    // whole entries, and the one being written last
    size_t lineStart_ = 0; // in block_, the length of the line a Record is writing
    std::string stamp_;    // appendStamp at the current time
    bool stampValid_ = false;
    NumberTexts numbers_;
    // The file thread's own: made into JSON there.
    NumberTexts encodedNumbers_;
    std::string encodedStamp_;
    double encodedSeconds_ = -1.0;
    int64_t encodedFrame_ = -1;
    double seconds_ = 0.0;
    int64_t frame_ = 0;
    int64_t records_ = 0;
};

} // namespace gaugehost
