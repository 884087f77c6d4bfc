/*
 * Splits a character stream into records one call at a time, holding only the current record.
 * next() skips blank lines and then collects fields from readField(), which hands quoted ones to
 * readQuoted(). Each field reports whether a comma, a record end or an error stopped it, and that
 * decides if the record goes on. Characters are consumed through get(), which keeps the line count
 * right even inside quoted fields.
 */
#include "tools/gaugehost/world/CsvReader.h"

namespace gaugehost::world {

// Straight from the stream's buffer: the stream's own get() and peek() build a sentry per character,
// which made reading the world data set several times slower.
int CsvReader::peek() { return buffer_->sgetc(); }

int CsvReader::get() {
    const int c = buffer_->sbumpc();
    if (c == '\n') {
        ++line_;
    }
    return c;
}

// Takes a character already consumed. A carriage return counts only with a line feed behind it;
// otherwise it is left for the caller to refuse.
bool CsvReader::atLineEnd(int c) {
    if (c == std::char_traits<char>::eof() || c == '\n') {
        return true;
    }
    if (c == '\r' && peek() == '\n') {
        get();
        return true;
    }
    return false;
}

void CsvReader::skipRestOfLine() {
    for (int c = get(); c != std::char_traits<char>::eof() && c != '\n'; c = get()) {
    }
}

bool CsvReader::append(std::string& field, char c, std::string& error) {
    // A field may hold exactly 4096 bytes; the next byte is refused.
    if (field.size() >= maxFieldBytes) {
        error = "a field is longer than " + std::to_string(maxFieldBytes) + " bytes";
        return false;
    }
    field.push_back(c);
    return true;
}

bool CsvReader::next(CsvRecord& record) {
    record.fields.clear();
    record.error.clear();
    for (;;) {
        const int c = peek();
        if (c == std::char_traits<char>::eof()) {
            return false;
        }
        if (c == '\n') {
            get();
        } else if (c == '\r') {
            get();
            if (peek() != '\n') {
                record.line = line_;
                record.error = "a carriage return without a line feed";
                skipRestOfLine();
                return true;
            }
            get();
        } else {
            break;
        }
    }
    // Noted before reading, because a quoted field may span several lines.
    record.line = line_;
    for (;;) {
        std::string field;
        const FieldEnd end = readField(field, record.error);
        if (end == FieldEnd::Error) {
            return true;
        }
        if (record.fields.size() == maxFields) {
            record.error = "a record has more than " + std::to_string(maxFields) + " fields";
            // After a record end the line feed is already consumed, and skipping again would
            // swallow the next record.
            if (end == FieldEnd::Comma) {
                skipRestOfLine();
            }
            return true;
        }
        record.fields.push_back(std::move(field));
        if (end == FieldEnd::RecordEnd) {
            return true;
        }
    }
}

// A comma promises another field, so a line holding "a," yields "a" and an empty string.
CsvReader::FieldEnd CsvReader::readField(std::string& field, std::string& error) {
    if (peek() == '"') {
        get();
        return readQuoted(field, error);
    }
    for (;;) {
        const int c = get();
        if (c == ',') {
            return FieldEnd::Comma;
        }
        if (atLineEnd(c)) {
            return FieldEnd::RecordEnd;
        }
        if (c == '"' || c == '\r') {
            error = c == '"' ? "a quote inside an unquoted field" : "a carriage return without a line feed";
            skipRestOfLine();
            return FieldEnd::Error;
        }
        if (!append(field, static_cast<char>(c), error)) {
            skipRestOfLine();
            return FieldEnd::Error;
        }
    }
}

CsvReader::FieldEnd CsvReader::readQuoted(std::string& field, std::string& error) {
    for (;;) {
        const int c = get();
        if (c == std::char_traits<char>::eof()) {
            error = "a quoted field is not closed";
            return FieldEnd::Error;
        }
        if (c == '"') {
            // A quote followed by another stands for one quote: the second is consumed and the
            // first appended, so "a""b" gives a"b. Any other following character means the field
            // has closed.
            if (peek() != '"') {
                return afterField(get(), error);
            }
            get();
        }
        if (!append(field, static_cast<char>(c), error)) {
            skipRestOfLine();
            return FieldEnd::Error;
        }
    }
}

// Receives the character after the closing quote; only a comma or a record end may stand there.
CsvReader::FieldEnd CsvReader::afterField(int c, std::string& error) {
    if (c == ',') {
        return FieldEnd::Comma;
    }
    if (atLineEnd(c)) {
        return FieldEnd::RecordEnd;
    }
    error = "text after the closing quote of a field";
    skipRestOfLine();
    return FieldEnd::Error;
}

} // namespace gaugehost::world
