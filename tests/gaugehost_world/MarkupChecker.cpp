/*
 * Scans markup once from left to right and stops at the first problem, returned as text; an empty
 * string means the end was reached with no element left open. Plain characters are stepped over
 * one by one, while a tag is read whole: name, attributes, end. Opening tags push their name on a
 * stack and a closing tag must match its top, which enforces the nesting.
 */
#include "MarkupChecker.h"

#include <cctype>
#include <vector>

namespace gaugehost::world::testing {
namespace {

bool nameChar(char c) {
    // The cast matters: a negative char, such as a UTF-8 byte, would be undefined behaviour in
    // isalnum.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == ':' || c == '_';
}

std::string at(size_t position, const std::string& what) {
    return what + " at offset " + std::to_string(position);
}

bool knownEntity(std::string_view text, size_t amp) {
    for (std::string_view entity : {"&amp;", "&lt;", "&gt;", "&quot;", "&#39;"}) {
        // substr clamps at the end of the text, so a cut-off "&am" just compares unequal. amp must
        // not exceed the size, or substr throws.
        if (text.substr(amp, entity.size()) == entity) {
            return true;
        }
    }
    return false;
}

} // namespace

std::string markupProblem(std::string_view text) {
    std::vector<std::string> open;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '&') {
            if (!knownEntity(text, i)) {
                return at(i, "unknown entity");
            }
            // Only the & is skipped; the rest, such as "lt;", passes as plain characters.
            ++i;
            continue;
        }
        if (c == '>') {
            return at(i, "stray >");
        }
        if (c != '<') {
            ++i;
            continue;
        }
        if (text.substr(i, 9) == "<!DOCTYPE") {
            const size_t end = text.find('>', i);
            if (end == std::string_view::npos) {
                return at(i, "unterminated doctype");
            }
            i = end + 1;
            continue;
        }
        // For "</p>" at offset 0 the name starts at 2, for "<p>" at 1.
        const bool closing = i + 1 < text.size() && text[i + 1] == '/';
        size_t j = i + (closing ? 2 : 1);
        const size_t nameStart = j;
        while (j < text.size() && nameChar(text[j])) {
            ++j;
        }
        const std::string name(text.substr(nameStart, j - nameStart));
        if (name.empty()) {
            return at(i, "tag without a name");
        }
        bool selfClosing = false;
        // Attributes: name="value", values without < or a bare quote inside.
        while (true) {
            while (j < text.size() && std::isspace(static_cast<unsigned char>(text[j]))) {
                ++j;
            }
            if (j >= text.size()) {
                return at(i, "unterminated tag " + name);
            }
            if (text[j] == '>') {
                ++j;
                break;
            }
            if (text.substr(j, 2) == "/>") {
                selfClosing = true;
                j += 2;
                break;
            }
            if (closing) {
                return at(j, "attribute on a closing tag");
            }
            const size_t attributeStart = j;
            while (j < text.size() && nameChar(text[j])) {
                ++j;
            }
            // The length test comes before both reads, keeping them in bounds. No space may
            // surround the =, so a = "1" fails at the space.
            if (j == attributeStart || j + 1 >= text.size() || text[j] != '=' || text[j + 1] != '"') {
                return at(j, "attribute not written as name=\"value\" in " + name);
            }
            j += 2;
            const size_t valueEnd = text.find('"', j);
            if (valueEnd == std::string_view::npos) {
                return at(j, "unterminated attribute value");
            }
            // A > is accepted here, since the scan resumes after the closing quote.
            for (size_t k = j; k < valueEnd; ++k) {
                if (text[k] == '<') {
                    return at(k, "< inside an attribute value");
                }
                if (text[k] == '&' && !knownEntity(text, k)) {
                    return at(k, "unknown entity in an attribute value");
                }
            }
            j = valueEnd + 1;
        }
        if (closing) {
            // For "<a><b></a>" the top is b, giving "</a> closes <b>".
            if (open.empty() || open.back() != name) {
                return at(i, "</" + name + "> closes " +
                                 (open.empty() ? std::string("nothing") : "<" + open.back() + ">"));
            }
            open.pop_back();
        } else if (!selfClosing) {
            open.push_back(name);
        }
        // Until here i stays on the <, so errors about the whole tag give its start.
        i = j;
    }
    if (!open.empty()) {
        // Names the innermost open element: b for "<a><b>".
        return "<" + open.back() + "> never closed";
    }
    return {};
}

} // namespace gaugehost::world::testing
