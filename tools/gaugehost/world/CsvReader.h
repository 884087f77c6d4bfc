#pragma once
// Comma-separated records as data sets publish them: fields separated by commas, records by LF or
// CR LF; a field in double quotes may hold commas, line ends and doubled quotes (""); an empty field
// is an empty string. A record that breaks these rules is reported with its line and skipped: the
// reader moves on at the next line end, it never guesses what was meant.
//
// Bounded: a field longer than `maxFieldBytes` or a record with more than `maxFields` fields is an
// error, so a damaged or hostile file costs at most one record's worth of memory.
#include <cstddef>
#include <istream>
#include <string>
#include <vector>

namespace gaugehost::world {

struct CsvRecord {
    std::vector<std::string> fields;
    size_t line = 0;   // the line the record starts on, from 1
    std::string error; // empty for a good record; otherwise what is wrong (the fields are partial)
};

class CsvReader {
public:
    static constexpr size_t maxFieldBytes = 4096;
    static constexpr size_t maxFields = 256;

    explicit CsvReader(std::istream& in) : buffer_(in.rdbuf()) {}

    // The next record, good or malformed; false at the end of the input. Blank lines are skipped.
    bool next(CsvRecord& record);

private:
    enum class FieldEnd { Comma, RecordEnd, Error };

    FieldEnd readField(std::string& field, std::string& error);
    FieldEnd readQuoted(std::string& field, std::string& error);
    FieldEnd afterField(int c, std::string& error);
    bool append(std::string& field, char c, std::string& error);
    void skipRestOfLine();
    int get();
    int peek();
    // True when the input ends here or a line end follows (consumed).
    bool atLineEnd(int c);

    std::streambuf* buffer_;
    size_t line_ = 1;
};

} // namespace gaugehost::world
