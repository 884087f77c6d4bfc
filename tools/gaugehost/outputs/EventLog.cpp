/*
 * Writes the event log as one JSON object per line, gathered in memory blocks that a
 * BackgroundFile takes over. A block holds two kinds of tagged entries: lines that record() and
 * its Record have already written as text, and named writes kept as raw bytes. The file is given
 * encode() with each block to turn both into the final text. A Record completes its line in its
 * destructor, so one must be finished before anything else is logged or flushed. The encoding side
 * keeps its own stamp and number cache, apart from those used while records are built.
 */
#include "tools/gaugehost/outputs/EventLog.h"

#include "platform/Platform.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace gaugehost {
// UTF-16 to UTF-8 for message texts, with the same conversion the modules use for their paths.
std::string EventLog::utf8(const std::u16string& text) { return platform::toUtf8(text); }

// Blocks handed over carry `this` as the context for encode(), so the file is closed while the
// members still exist.
EventLog::~EventLog() { close(); }

bool EventLog::open(const std::string& path) {
    // Entries left from an earlier file go to that file before the counters start again.
    close();
    records_ = 0;
    stampValid_ = false;
    encodedSeconds_ = -1.0;
    encodedFrame_ = -1;
    std::string error;
    if (!file_.open(path, error)) {
        return false;
    }
    // The blocks that go round, touched now: the frames take no page faults for them.
    file_.prepareBlocks(BackgroundFile::mostSpare, blockCapacity);
    // Resizing writes to the whole block and so touches its pages; clear() then empties it but
    // keeps the capacity.
    block_.resize(blockCapacity);
    block_.clear();
    return true;
}

void EventLog::close() {
    if (file_.isOpen()) {
        file_.write(std::move(block_), &encode, this);
        block_ = std::string();
        file_.close();
    }
}

// The current block goes first, otherwise its entries would miss the flush.
void EventLog::flush() {
    handOver();
    file_.flush();
}

// Called between entries, so that no entry is split over two blocks. During an open Record it
// would take the block away and leave lineStart_ pointing into the wrong one.
void EventLog::handOver() {
    if (file_.isOpen() && !block_.empty()) {
        file_.write(std::move(block_), &encode, this);
        block_ = file_.spareBlock();
        block_.reserve(blockCapacity);
    }
}

// Leaves the object open for the caller to add the kind: 1.5 s and frame 90 give
// {"t":1.500,"frame":90,"kind":
void EventLog::appendStamp(std::string& out, double seconds, int64_t frame) {
    out += "{\"t\":";
    appendNumber(out, seconds, std::chars_format::fixed, 3);
    out += ",\"frame\":";
    appendInteger(out, frame);
    out += ",\"kind\":";
}

// Starts a line that the returned Record completes. With no file open the Record holds null and
// its fields do nothing, so callers need not check.
EventLog::Record EventLog::record(std::string_view kind) {
    if (!file_.isOpen()) {
        return Record(nullptr);
    }
    if (!stampValid_) {
        stamp_.clear();
        appendStamp(stamp_, seconds_, frame_);
        stampValid_ = true;
    }
    block_.push_back(lineEntry);
    lineStart_ = block_.size();
    // Room for the line's length, which is not known until ~Record() fills it in.
    block_.append(sizeof(uint32_t), '\0');
    block_ += stamp_;
    appendJsonString(block_, kind);
    return Record(this);
}

// Stores the values unformatted, which leaves the costly number formatting to encode(). Entry
// layout: tag, NamedWrite, name, source.
void EventLog::namedWrite(std::string_view name, double value, double old, std::string_view source) {
    if (!file_.isOpen()) {
        return;
    }
    const NamedWrite write{seconds_,
                           frame_,
                           value,
                           old,
                           static_cast<uint32_t>(name.size()),
                           static_cast<uint32_t>(source.size())};
    block_.push_back(namedEntry);
    block_.append(reinterpret_cast<const char*>(&write), sizeof write);
    block_.append(name);
    block_.append(source);
    ++records_;
    if (block_.size() >= blockBytes) {
        handOver();
    }
}

// Walks the entries by their own lengths, without bounds checks, so it must match the layouts
// written by record() and namedWrite() exactly. The cast only undoes the const of the callback's
// context, which is the log itself.
void EventLog::encode(const void* context, std::string_view block, std::string& text) {
    auto& log = *const_cast<EventLog*>(static_cast<const EventLog*>(context));
    size_t at = 0;
    while (at < block.size()) {
        const char tag = block[at++];
        if (tag == namedEntry) {
            NamedWrite write{};
            // Copied out because an entry can start at any byte, aligned or not.
            std::memcpy(&write, block.data() + at, sizeof write);
            const size_t length = sizeof write + write.nameLength + write.sourceLength;
            log.encodeNamedWrite(block.substr(at, length), text);
            at += length;
        } else { // lineEntry
            uint32_t length = 0;
            std::memcpy(&length, block.data() + at, sizeof length);
            at += sizeof length;
            text.append(block.data() + at, length);
            at += length;
        }
    }
}

void EventLog::encodeNamedWrite(std::string_view entry, std::string& text) {
    NamedWrite write{};
    std::memcpy(&write, entry.data(), sizeof write);
    const std::string_view name = entry.substr(sizeof write, write.nameLength);
    const std::string_view source = entry.substr(sizeof write + write.nameLength, write.sourceLength);
    // Exact comparison is enough: writes with the same time and frame share one formatted stamp.
    if (write.seconds != encodedSeconds_ || write.frame != encodedFrame_) {
        encodedStamp_.clear();
        appendStamp(encodedStamp_, write.seconds, write.frame);
        encodedSeconds_ = write.seconds;
        encodedFrame_ = write.frame;
    }
    text += encodedStamp_;
    text += "\"named_write\",\"name\":";
    appendJsonString(text, name);
    text += ",\"value\":";
    encodedNumbers_.append(text, write.value);
    text += ",\"old\":";
    encodedNumbers_.append(text, write.old);
    text += ",\"source\":";
    appendJsonString(text, source);
    text += "}\n";
}

// Keeps the text of recent numbers in 16 slots, since the same values tend to return. Comparing
// bits rather than values keeps 0.0 and -0.0 apart, as their texts differ.
void EventLog::NumberTexts::append(std::string& out, double number) {
    if (!std::isfinite(number)) {
        out += "null"; // JSON has no NaN or infinity
        return;
    }
    uint64_t bits = 0;
    std::memcpy(&bits, &number, sizeof bits);
    static_assert(std::tuple_size_v<decltype(texts_)> == 16, "the slot is the hash's top four bits");
    // The shift by 60 leaves four bits, a slot from 0 to 15. Numbers that share a slot replace
    // each other.
    Text& slot = texts_[((bits ^ (bits >> 29)) * 0x9E3779B97F4A7C15ULL) >> 60];
    // Length 0 marks an empty slot; without that test a zeroed slot would pass for 0.0, whose bits
    // are all zero.
    if (slot.length == 0 || slot.bits != bits) {
        const std::to_chars_result result =
            std::to_chars(slot.text, slot.text + sizeof slot.text, number, std::chars_format::general, 10);
        if (result.ec != std::errc()) {
            // The failed attempt may have overwritten the old text, so the slot is marked empty.
            slot.length = 0;
            appendNumber(out, number, std::chars_format::general, 10);
            return;
        }
        slot.bits = bits;
        slot.length = static_cast<uint8_t>(result.ptr - slot.text);
    }
    out.append(slot.text, slot.length);
}

namespace {

// The cast matters: where char is signed, UTF-8 bytes from 0x80 up are negative and would count as
// control characters.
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
    // The longest value, -9223372036854775808, takes 20 characters, so the conversion cannot run
    // out of room.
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
    // Counts the text alone, without the length field: a line starting at 1 in a block of 45 bytes
    // has 45 - 1 - 4 = 40.
    const auto length = static_cast<uint32_t>(block.size() - log_->lineStart_ - sizeof(uint32_t));
    std::memcpy(block.data() + log_->lineStart_, &length, sizeof length);
    ++log_->records_;
    if (block.size() >= blockBytes) {
        log_->handOver();
    }
}

// Does not test log_; the callers do so first.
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
    // The converted string is a temporary that lives until the inner call returns, long enough for
    // the view.
    return field(key, std::string_view(utf8(text)));
}

EventLog::Record& EventLog::Record::field(std::string_view key, double number) {
    if (log_ != nullptr) {
        this->key(key);
        log_->numbers_.append(log_->block_, number);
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

// Appended without escaping: json must be a complete JSON value without line breaks, or the line
// is no longer valid.
EventLog::Record& EventLog::Record::raw(std::string_view key, const char* json) {
    if (log_ != nullptr) {
        this->key(key);
        log_->block_ += json;
    }
    return *this;
}
} // namespace gaugehost
