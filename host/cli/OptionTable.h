// The options of a plughost command, declared once in a table: each option's name, the name of
// its value, what it takes (a range, a list of choices, or a test of its own), its default and
// its help text. The command's parser, its help lines and its errors for a value it does not take
// all come from that table.
//
// A table is built over the command's own settings: each option writes the variable it is bound
// to. The help text may name what the table holds: {range} ("1 to 32"; for choices that may also
// be given by their numbers: "0 to 3"), {choices} (the words, or the numbers with runs of three
// or more written "0 to 10") and {default}.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace plughost::cli {

// A decimal integer within low..high: the whole text must be the number.
bool parseInt(const std::string& text, int32_t low, int32_t high, int32_t& value);
// A decimal integer that fits 32 bits.
bool parseInt(const std::string& text, int32_t& value);
// A finite number: the whole text must be the number.
bool parseFinite(const std::string& text, double& value);

// The one-line error for an option value outside what the option takes, naming what it takes:
// `--voices: "40" is not an integer from 1 to 32`.
std::string valueError(const std::string& option, const std::string& value,
                       const std::string& takes);

// What an option takes.
struct Takes {
    enum class Kind {
        Flag,     // no value: given, the bound bool becomes true
        Text,     // any text
        Integer,  // a decimal integer within low..high
        Number,   // a finite number within low..high
        Finite,   // any finite number
        Choice,   // one of the words (any case), each standing for its value; with
                  // byNumber, also the numbers 0 to words - 1
        Integers, // an integer that is one of values
        Custom,   // whatever check accepts (it stores the value and words the error)
    };
    Kind kind = Kind::Text;
    double low = 0.0;
    double high = 0.0;
    std::vector<std::string> words;
    std::vector<int32_t> values; // Choice: the value of each word; Integers: the accepted ones
    bool byNumber = false;
    std::function<bool(const std::string& value, std::string& error)> check;
};

Takes flag();
Takes text();
Takes integer(int32_t low, int32_t high);
Takes number(double low, double high);
Takes finite();
// Words that stand for the numbers 0, 1, 2, ...; those numbers may be given too.
Takes numberedWords(std::vector<std::string> words);
// Words that stand for the values beside them, e.g. {"0", "1", "4", "8"} for {0, 1, 4, 8}.
Takes choice(std::vector<std::string> words, std::vector<int32_t> values);
Takes oneOfIntegers(std::vector<int32_t> values);
// check stores a value it accepts; for another, it words the whole error line.
Takes custom(std::function<bool(const std::string& value, std::string& error)> check);

// The longest a command that runs a song through the modules (render, midi) runs it unless
// --max-length says otherwise, in seconds: four hours.
constexpr const char* kDefaultMaxLength = "14400";
// What --max-length takes, in seconds.
inline Takes maxLengthSeconds() {
    return number(1.0, 1e9);
}

using OptionTarget = std::variant<std::monostate, bool*, int32_t*, double*, std::string*>;

struct Option {
    std::string name;      // "--voices", "-o"
    std::string valueName; // "N", shown after the name in the help; a flag has none
    Takes takes;
    OptionTarget target;      // the variable a value is stored in (Custom stores its own)
    std::string defaultValue; // given before the command line is read, as if typed; "": none
    std::string help;         // the help text after the name, one paragraph

    bool takesValue() const { return takes.kind != Takes::Kind::Flag; }
};

class OptionTable {
public:
    // helpColumn: where the help text starts in the help lines, after two spaces of indent.
    OptionTable(int helpColumn, std::vector<Option> options);

    // The option of that name, or null.
    const Option* find(const std::string& name) const;

    // Stores every option's default in its variable.
    void setDefaults() const;

    // Stores value in the option's variable; false with the one-line error when the option does
    // not take it.
    static bool take(const Option& option, const std::string& value, std::string& error);

    // A command line of options alone (flags, and options each followed by its value), stored
    // into their variables; false with the one-line error at the first word it cannot take (an
    // unknown option, a missing value, a value the option does not take).
    bool parse(const std::vector<std::string>& args, std::string& error) const;

    // The help lines: "  NAME VALUE" and the option's help text from the column on, wrapped
    // before column 89; a name that reaches the column stands on a line of its own.
    std::string help() const;

    const std::vector<Option>& options() const { return options_; }

private:
    int helpColumn_;
    std::vector<Option> options_;
};

} // namespace plughost::cli
