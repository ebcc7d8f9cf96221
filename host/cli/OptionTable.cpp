/*
 * Turns a command's option table into parsed settings and help lines. The Takes builders set a
 * kind and its data, and take dispatches on that kind: Custom goes to its own check, Text and Flag
 * go straight into the bound variable, and every other kind goes through accepts. accepts turns
 * the text into a double, which is then stored as int32_t or double by the pointer the target
 * holds. setDefaults runs each default through take as if typed, so when it runs before parse, a
 * value given on the command line overwrites the default. help fills {range}, {choices} and
 * {default} into each text and wraps it greedily at 88 columns.
 */
#include "host/cli/OptionTable.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace plughost::cli {

// The number is read as long long and checked against the range before narrowing, so "5000000000"
// fails the range test instead of wrapping; strtoll clamps on overflow, which also fails it. Empty
// text is rejected explicitly because strtoll then leaves end at the start, where *end is already
// '\0'. strtoll skips leading whitespace, so " 5" is taken.
bool parseInt(const std::string& text, int32_t low, int32_t high, int32_t& value) {
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || v < low || v > high) {
        return false;
    }
    value = static_cast<int32_t>(v);
    return true;
}

bool parseInt(const std::string& text, int32_t& value) {
    return parseInt(text, INT32_MIN, INT32_MAX, value);
}

// strtod also reads "inf", "nan" and overflowing text (giving HUGE_VAL); isfinite rejects all
// three. value is written even when false is returned.
bool parseFinite(const std::string& text, double& value) {
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return !text.empty() && *end == '\0' && std::isfinite(value);
}

std::string valueError(const std::string& option, const std::string& value,
                       const std::string& takes) {
    return option + ": \"" + value + "\" is not " + takes;
}

namespace {

using Kind = Takes::Kind;

// A number as the help and the errors write it: 60, -7.2, 1000000000.
std::string numberText(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.15g", value);
    return text;
}

std::string joined(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) {
        text += (text.empty() ? "" : ", ") + item;
    }
    return text;
}

std::string joined(const std::vector<int32_t>& values) {
    std::vector<std::string> items;
    for (const int32_t v : values) {
        items.push_back(std::to_string(v));
    }
    return joined(items);
}

// The values with each run of three or more consecutive ones written "A to B".
std::string runs(const std::vector<int32_t>& values) {
    std::vector<std::string> items;
    for (size_t i = 0; i < values.size();) {
        size_t j = i;
        while (j + 1 < values.size() && values[j + 1] == values[j] + 1) {
            ++j;
        }
        if (j - i >= 2) {
            items.push_back(std::to_string(values[i]) + " to " + std::to_string(values[j]));
            i = j + 1;
        } else {
            items.push_back(std::to_string(values[i]));
            ++i;
        }
    }
    return joined(items);
}

// Each char is cast to unsigned char because tolower is undefined for negative values other than
// EOF.
bool sameWord(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// "1 to 32": the range of an integer or a number, or the numbers that choices may be given by.
std::string rangeText(const Takes& t) {
    switch (t.kind) {
    case Kind::Integer:
    case Kind::Number:
        return numberText(t.low) + " to " + numberText(t.high);
    case Kind::Choice:
        return "0 to " + std::to_string(t.words.size() - 1);
    default:
        return "";
    }
}

// What the error says the option takes: "an integer from 1 to 32", "one of 0, 1, 4, 8".
std::string takesText(const Takes& t) {
    switch (t.kind) {
    case Kind::Integer:
        return "an integer from " + rangeText(t);
    case Kind::Number:
        return "a number from " + rangeText(t);
    case Kind::Finite:
        return "a finite number";
    case Kind::Choice:
        return "one of " + joined(t.words) + (t.byNumber ? " (or " + rangeText(t) + ")" : "");
    case Kind::Integers:
        return "one of " + joined(t.values);
    default:
        return "";
    }
}

// The value text stands for, when the option takes it.
bool accepts(const Takes& t, const std::string& text, double& value) {
    int32_t integer = 0;
    switch (t.kind) {
    case Kind::Integer:
        if (!parseInt(text, static_cast<int32_t>(t.low), static_cast<int32_t>(t.high), integer)) {
            return false;
        }
        value = integer;
        return true;
    case Kind::Number:
        return parseFinite(text, value) && value >= t.low && value <= t.high;
    case Kind::Finite:
        return parseFinite(text, value);
    case Kind::Choice:
        for (size_t i = 0; i < t.words.size(); ++i) {
            if (sameWord(text, t.words[i])) {
                value = t.values[i];
                return true;
            }
        }
        if (t.byNumber && parseInt(text, 0, static_cast<int32_t>(t.words.size()) - 1, integer)) {
            value = integer;
            return true;
        }
        return false;
    case Kind::Integers:
        if (!parseInt(text, integer) ||
            std::find(t.values.begin(), t.values.end(), integer) == t.values.end()) {
            return false;
        }
        value = integer;
        return true;
    default:
        return false;
    }
}

// The option's help text with {range}, {choices} and {default} filled in.
std::string filledHelp(const Option& o) {
    const Takes& t = o.takes;
    const std::string choices = t.kind == Kind::Integers ? runs(t.values) : joined(t.words);
    const std::pair<const char*, std::string> fields[] = {
        {"{range}", rangeText(t)}, {"{choices}", choices}, {"{default}", o.defaultValue}};
    std::string text = o.help;
    for (const auto& [field, value] : fields) {
        for (size_t at = text.find(field); at != std::string::npos;
             at = text.find(field, at + value.size())) {
            text.replace(at, std::string(field).size(), value);
        }
    }
    return text;
}

Takes takesKind(Kind kind) {
    Takes t;
    t.kind = kind;
    return t;
}

// The widest a help line may be.
constexpr size_t kHelpWidth = 88;

} // namespace

Takes flag() {
    return takesKind(Kind::Flag);
}
Takes text() {
    return takesKind(Kind::Text);
}
Takes finite() {
    return takesKind(Kind::Finite);
}

Takes integer(int32_t low, int32_t high) {
    Takes t = takesKind(Kind::Integer);
    t.low = low;
    t.high = high;
    return t;
}

Takes number(double low, double high) {
    Takes t = takesKind(Kind::Number);
    t.low = low;
    t.high = high;
    return t;
}

// Word i stands for i, and byNumber lets the index itself be typed. Example: {"off","on"} takes
// "ON" or "1" for 1.
Takes numberedWords(std::vector<std::string> words) {
    std::vector<int32_t> values(words.size());
    for (size_t i = 0; i < values.size(); ++i) {
        values[i] = static_cast<int32_t>(i);
    }
    Takes t = choice(std::move(words), std::move(values));
    t.byNumber = true;
    return t;
}

Takes choice(std::vector<std::string> words, std::vector<int32_t> values) {
    Takes t = takesKind(Kind::Choice);
    t.words = std::move(words);
    t.values = std::move(values);
    return t;
}

Takes oneOfIntegers(std::vector<int32_t> values) {
    Takes t = takesKind(Kind::Integers);
    t.values = std::move(values);
    return t;
}

Takes custom(std::function<bool(const std::string& value, std::string& error)> check) {
    Takes t = takesKind(Kind::Custom);
    t.check = std::move(check);
    return t;
}

OptionTable::OptionTable(int helpColumn, std::vector<Option> options)
    : helpColumn_(helpColumn), options_(std::move(options)) {}

// Names match exactly and case-sensitively; with duplicate names, the first one listed wins.
const Option* OptionTable::find(const std::string& name) const {
    for (const Option& o : options_) {
        if (o.name == name) {
            return &o;
        }
    }
    return nullptr;
}

// A default the table rejects is a fault in the table, not in the user's input, so it throws
// instead of returning. The message reads "the default of --voices: ..." because valueError begins
// with the option name; for Custom kinds, the error is whatever check wrote.
void OptionTable::setDefaults() const {
    for (const Option& o : options_) {
        std::string error;
        if (!o.defaultValue.empty() && !take(o, o.defaultValue, error)) {
            throw std::logic_error("the default of " + error);
        }
    }
}

// Any word that is not a known flag is taken as an option with a value, so the next word is
// consumed even for an unknown name. {"--voices"} gives "--voices needs a value", {"foo"} gives
// "foo: unexpected argument" and {"--bogus","3"} gives "unknown option --bogus".
bool OptionTable::parse(const std::vector<std::string>& args, std::string& error) const {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& name = args[i];
        const Option* option = find(name);
        if (option != nullptr && !option->takesValue()) {
            take(*option, "", error);
            continue;
        }
        if (i + 1 >= args.size()) {
            error = name + (name.rfind("-", 0) == 0 ? " needs a value" : ": unexpected argument");
            return false;
        }
        const std::string& v = args[++i];
        if (option == nullptr) {
            error = "unknown option " + name;
            return false;
        }
        if (!take(*option, v, error)) {
            return false;
        }
    }
    return true;
}

// A Flag bound to a string* stores the empty value; a target holding monostate stores nothing, yet
// true is still returned.
bool OptionTable::take(const Option& option, const std::string& value, std::string& error) {
    const Takes& t = option.takes;
    if (t.kind == Kind::Custom) {
        return t.check(value, error);
    }
    if (t.kind == Kind::Text || t.kind == Kind::Flag) {
        if (auto* s = std::get_if<std::string*>(&option.target)) {
            **s = value;
        } else if (auto* b = std::get_if<bool*>(&option.target)) {
            **b = true;
        }
        return true;
    }
    double v = 0.0;
    if (!accepts(t, value, v)) {
        error = valueError(option.name, value, takesText(t));
        return false;
    }
    // A Number value bound to an int32_t* is truncated toward zero by the cast.
    if (auto* i = std::get_if<int32_t*>(&option.target)) {
        **i = static_cast<int32_t>(v);
    } else if (auto* d = std::get_if<double*>(&option.target)) {
        **d = v;
    }
    return true;
}

// The indent is helpColumn + 2 spaces. Example: with helpColumn 24, "  --voices N" (12 chars) is
// padded to 26, while a name line of 26 or more is printed alone and the text starts on the next
// line.
std::string OptionTable::help() const {
    const std::string indent(static_cast<size_t>(helpColumn_) + 2, ' ');
    std::string out;
    for (const Option& o : options_) {
        std::string line = "  " + o.name + (o.valueName.empty() ? "" : " " + o.valueName);
        if (line.size() >= indent.size()) {
            out += line + "\n";
            line = indent;
        } else {
            line.resize(indent.size(), ' ');
        }
        // Greedy wrapping: each line takes as many words as fit.
        const std::string text = filledHelp(o);
        bool first = true;
        // Using <= lets empty help text still yield one empty word, so every option gets a line.
        // Consecutive spaces yield empty words, each rejoined with one space.
        for (size_t at = 0; at <= text.size();) {
            size_t end = text.find(' ', at);
            end = end == std::string::npos ? text.size() : end;
            const std::string word = text.substr(at, end - at);
            // The first word always joins the name line, and a word longer than the width is put
            // on a line of its own rather than split.
            if (!first && line.size() + 1 + word.size() > kHelpWidth) {
                out += line + "\n";
                line = indent + word;
            } else {
                line += (first ? "" : " ") + word;
            }
            first = false;
            at = end + 1;
        }
        out += line + "\n";
    }
    return out;
}

} // namespace plughost::cli
