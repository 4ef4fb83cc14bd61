/*
 * Splits one command unit into an upper-cased header and its parameters, using a single index `at`
 * that each reader helper advances past what it consumed. Parameters are quoted strings,
 * definite-length blocks or bare words, separated by commas with optional spaces. The result is
 * Empty for a blank unit, Malformed with `why` at the first problem, or Command.
 */
#include "UnitParser.h"

#include "SimConfig.h"

namespace kelvra::sim {

namespace {

bool isSpace(char c) {
    // A carriage return counts as space, so a unit ending in one leaves no extra parameter behind.
    return c == ' ' || c == '\t' || c == '\r';
}

bool isHeaderChar(char c) {
    // Includes '*', '?' and ':' so that headers such as *IDN? or SENS:FREQ? read as one header.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '*' ||
           c == '?' || c == ':' || c == '_';
}

void skipSpace(std::string_view text, std::size_t& at) {
    while (at < text.size() && isSpace(text[at])) {
        ++at;
    }
}

bool readString(std::string_view text, std::size_t& at, Parameter& out, std::string& why) {
    // Called with `at` on the opening quote. Either quote may open a string; inside it the same
    // quote doubled gives one, so 'it''s' reads as it's, while the other quote is plain text.
    const char quote = text[at++];
    out.kind = Parameter::Kind::String;
    while (at < text.size()) {
        const char c = text[at++];
        if (c != quote) {
            out.text.push_back(c);
        } else if (at < text.size() && text[at] == quote) {
            out.text.push_back(quote);
            ++at;
        } else {
            return true;
        }
    }
    why = "string without its closing quote";
    return false;
}

bool readBlock(std::string_view text, std::size_t& at, Parameter& out, std::string& why) {
    ++at;  // "#"
    if (at >= text.size() || text[at] < '1' || text[at] > '9') {
        why = "block header needs a count digit from 1 to 9";
        return false;
    }
    // Example: "#15hello" has one length digit, 5, so the data is hello; at most nine digits keep
    // the length below 10^9.
    const int digits = text[at++] - '0';
    std::size_t length = 0;
    for (int i = 0; i < digits; ++i, ++at) {
        if (at >= text.size() || text[at] < '0' || text[at] > '9') {
            why = "block header cut short";
            return false;
        }
        length = length * 10 + static_cast<std::size_t>(text[at] - '0');
    }
    // `at` never passes text.size() here, so the difference cannot wrap. The data is taken by
    // length, so commas and quotes inside a block are kept.
    if (text.size() - at < length) {
        why = "block shorter than its header says";
        return false;
    }
    out.kind = Parameter::Kind::Block;
    out.data = text.substr(at, length);
    at += length;
    return true;
}

void readWord(std::string_view text, std::size_t& at, Parameter& out) {
    out.kind = Parameter::Kind::Word;
    // Reached only on a character that is not a space, quote, '#' or comma, so a word has at least
    // one character.
    while (at < text.size() && !isSpace(text[at]) && text[at] != ',') {
        out.text.push_back(text[at++]);
    }
}

}  // namespace

UnitParse parseUnit(std::string_view unit, ParsedUnit& parsed, std::string& why) {
    // Because the reset comes first, a Malformed result may leave a partly filled unit.
    parsed = ParsedUnit{};
    std::size_t at = 0;
    skipSpace(unit, at);
    if (at == unit.size()) {
        return UnitParse::Empty;
    }
    const std::size_t headerStart = at;
    while (at < unit.size() && isHeaderChar(unit[at])) {
        ++at;
    }
    // A unit that starts outside the header set, for example with a quote, has no header.
    if (at == headerStart) {
        why = "a command must begin with its header";
        return UnitParse::Malformed;
    }
    parsed.header = upperAscii(unit.substr(headerStart, at - headerStart));
    skipSpace(unit, at);
    while (at < unit.size()) {
        Parameter parameter;
        const char c = unit[at];
        if (c == '\'' || c == '"') {
            if (!readString(unit, at, parameter, why)) {
                return UnitParse::Malformed;
            }
        } else if (c == '#') {
            if (!readBlock(unit, at, parameter, why)) {
                return UnitParse::Malformed;
            }
        } else if (c == ',') {
            why = "empty parameter";
            return UnitParse::Malformed;
        } else {
            readWord(unit, at, parameter);
        }
        parsed.parameters.push_back(std::move(parameter));
        skipSpace(unit, at);
        if (at == unit.size()) {
            break;
        }
        // Only a comma may follow a parameter, so "A 1 2" fails here.
        if (unit[at] != ',') {
            why = "parameters must be separated by commas";
            return UnitParse::Malformed;
        }
        ++at;
        skipSpace(unit, at);
        // A trailing comma, as in "A 1,", is refused.
        if (at == unit.size()) {
            why = "empty parameter";
            return UnitParse::Malformed;
        }
    }
    return UnitParse::Command;
}

}  // namespace kelvra::sim
