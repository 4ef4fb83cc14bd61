#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kelvra::sim {

// One parameter of a command unit.
struct Parameter {
    enum class Kind { String, Block, Word };
    Kind kind = Kind::Word;
    // String: the text inside the quotes, doubled quotes made single. Block: the data bytes
    // (a view into the message). Word: the bare text.
    std::string text;
    std::string_view data;
};

// A command unit taken apart: its header upper-cased ("*IDN?", "DIR", "HELP") and its
// parameters, separated by commas after the header and white space.
struct ParsedUnit {
    std::string header;
    std::vector<Parameter> parameters;
};

enum class UnitParse { Command, Empty, Malformed };

// Parses one unit. White space around the parts is ignored (CR included). Strings are quoted
// with ' or " (a quote doubled stands for itself); blocks are "#", a count digit n from 1 to 9,
// n length digits and the data.
UnitParse parseUnit(std::string_view unit, ParsedUnit& parsed, std::string& why);

}  // namespace kelvra::sim
