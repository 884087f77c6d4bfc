/*
 * Runs CSV text held in memory through CsvReader and compares the outcome as plain strings, one
 * per record. readAll() turns each record into its line number and its fields, or into an error
 * mark, so a case is just a text and a list of strings. Most cases come from a table; the size
 * limits have tests of their own, because their input is built from the reader's constants.
 */
#include "tools/gaugehost/world/CsvReader.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace gaugehost::world {
namespace {

// What the reader made of one record: its fields joined by "|", or "ERROR" with the line.
std::vector<std::string> readAll(const std::string& text) {
    std::istringstream in(text);
    CsvReader reader(in);
    CsvRecord record;
    std::vector<std::string> out;
    // A broken record does not end the loop, so the cases also show that reading goes on at the
    // next line.
    while (reader.next(record)) {
        std::string line = std::to_string(record.line) + ":";
        if (!record.error.empty()) {
            out.push_back(line + "ERROR");
            continue;
        }
        for (size_t i = 0; i < record.fields.size(); ++i) {
            line += (i == 0 ? "" : "|") + record.fields[i];
        }
        out.push_back(line);
    }
    return out;
}

struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> records;
};

class CsvReaderCases : public ::testing::TestWithParam<Case> {};

TEST_P(CsvReaderCases, ReadsRecordsAndReportsBrokenOnesWithTheirLine) {
    EXPECT_EQ(readAll(GetParam().text), GetParam().records);
}

INSTANTIATE_TEST_SUITE_P(
    Records, CsvReaderCases,
    ::testing::Values(Case{"plain", "a,b,c\n1,2,3\n", {"1:a|b|c", "2:1|2|3"}},
                      Case{"crlf_and_no_final_line_end", "a,b\r\n1,2", {"1:a|b", "2:1|2"}},
                      Case{"empty_fields_kept", "a,,c,\n,,\n", {"1:a||c|", "2:||"}},
                      Case{"quoted_comma_and_quote",
                           "\"Graz, Thalerhof\",\"say \"\"hi\"\"\",x\n",
                           {"1:Graz, Thalerhof|say \"hi\"|x"}},
                      Case{"quoted_empty", "\"\",b\n", {"1:|b"}},
                      Case{"quoted_line_end_counts_lines",
                           "\"two\nlines\",b\nnext,row\n",
                           {"1:two\nlines|b", "3:next|row"}},
                      Case{"blank_lines_skipped", "\n\r\na\n\n\nb\n", {"3:a", "6:b"}},
                      Case{"quote_inside_unquoted_field", "ab\"c,d\nok,1\n", {"1:ERROR", "2:ok|1"}},
                      Case{"text_after_closing_quote", "\"ab\"c,d\nok,1\n", {"1:ERROR", "2:ok|1"}},
                      Case{"unclosed_quote_at_end", "ok,1\n\"never closed,2\n", {"1:ok|1", "2:ERROR"}},
                      Case{"lone_carriage_return", "a\rb,c\nok\n", {"1:ERROR", "2:ok"}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(CsvReader, AFieldPastItsBoundIsAnErrorAndTheNextLineIsReadAgain) {
    const std::string longField(CsvReader::maxFieldBytes + 1, 'x');
    EXPECT_EQ(readAll(longField + ",b\nok\n"), (std::vector<std::string>{"1:ERROR", "2:ok"}));
    EXPECT_EQ(readAll("\"" + longField + "\"\nok\n"), (std::vector<std::string>{"1:ERROR", "2:ok"}));
    // A field of exactly the maximum length must still be accepted.
    const std::string fits(CsvReader::maxFieldBytes, 'x');
    EXPECT_EQ(readAll(fits + "\n"), (std::vector<std::string>{"1:" + fits}));
}

TEST(CsvReader, ARecordWithTooManyFieldsIsAnError) {
    std::string many;
    // The loop runs maxFields + 1 times, and the last comma opens one more empty field, so the
    // record has maxFields + 2.
    for (size_t i = 0; i <= CsvReader::maxFields; ++i) {
        many += "f,";
    }
    EXPECT_EQ(readAll(many + "\nok\n"), (std::vector<std::string>{"1:ERROR", "2:ok"}));
}

} // namespace
} // namespace gaugehost::world
