// The README's option lists say what `plughost help CMD` says: the same options, each with the
// same value name, range and default wherever the README gives one, and no option of the help
// left out.
//
// A list is the README's two-column table "| option | default |" in a command's section: each
// row names one or more options in backquotes (`--rate R`, `--block B`, or `--bank B --preset P`)
// and a default cell that starts with the default ("8 (1..32) per channel") or describes it in
// words; several options of one row take their defaults in order from a cell of that many
// comma-separated parts ("44100, 128"). A range is written "LOW..HIGH".
#include <gtest/gtest.h>

#include "tests/support/RunPlughost.h"

#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testsupport::runPlughost;

// What the README or the help says of one option.
struct OptionFacts {
    std::string value;                 // the value name ("" for a flag)
    std::optional<std::string> number; // a default that is a number
    bool defaultInWords = false;       // a default described in words
    std::optional<std::pair<std::string, std::string>> range;
};

const std::regex kRangeDots("(-?[0-9][0-9.]*)\\.\\.(-?[0-9][0-9.]*)");
const std::regex kRangeTo("(-?[0-9][0-9.]*) to (-?[0-9][0-9.]*)");
const std::regex kLeadingNumber("^(-?[0-9][0-9.]*)(?:[^0-9A-Za-z]|$)");

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        out.push_back(line);
    }
    return out;
}

std::string trimmed(const std::string& s) {
    const size_t first = s.find_first_not_of(' ');
    return first == std::string::npos ? "" : s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// The cells of a table row, with "\|" read as a bar inside a cell.
std::vector<std::string> cells(const std::string& row) {
    std::vector<std::string> out;
    std::string cell;
    for (size_t i = 1; i < row.size(); ++i) {
        if (row[i] == '\\' && i + 1 < row.size() && row[i + 1] == '|') {
            cell += '|';
            ++i;
        } else if (row[i] == '|') {
            out.push_back(trimmed(cell));
            cell.clear();
        } else {
            cell += row[i];
        }
    }
    return out;
}

// The options a cell names: each word that starts with '-' inside backquotes begins one, the
// words after it are its value name.
std::vector<std::pair<std::string, std::string>> namedOptions(const std::string& cell) {
    std::vector<std::pair<std::string, std::string>> out;
    const std::regex quoted("`([^`]*)`");
    for (auto m = std::sregex_iterator(cell.begin(), cell.end(), quoted);
         m != std::sregex_iterator(); ++m) {
        std::istringstream words((*m)[1].str());
        for (std::string word; words >> word;) {
            if (word[0] == '-') {
                out.push_back({word, ""});
            } else if (!out.empty()) {
                out.back().second += (out.back().second.empty() ? "" : " ") + word;
            }
        }
    }
    return out;
}

std::vector<std::string> commaParts(const std::string& text) {
    std::vector<std::string> out;
    size_t at = 0;
    for (size_t comma; (comma = text.find(", ", at)) != std::string::npos; at = comma + 2) {
        out.push_back(text.substr(at, comma - at));
    }
    out.push_back(text.substr(at));
    return out;
}

OptionFacts readmeFacts(const std::string& value, const std::string& cell) {
    OptionFacts f;
    f.value = value;
    std::smatch m;
    if (std::regex_search(cell, m, kLeadingNumber)) {
        f.number = m[1].str();
    } else {
        f.defaultInWords = true;
    }
    if (std::regex_search(cell, m, kRangeDots)) {
        f.range = {m[1].str(), m[2].str()};
    }
    return f;
}

// The option table in the README section that starts with this heading.
std::map<std::string, OptionFacts> readmeOptions(const std::string& readme,
                                                 const std::string& heading) {
    std::map<std::string, OptionFacts> out;
    bool inSection = false;
    bool inTable = false;
    for (const std::string& line : lines(readme)) {
        if (line.rfind("## ", 0) == 0) {
            inSection = line == heading;
            inTable = false;
            continue;
        }
        if (!inSection) {
            continue;
        }
        if (line.rfind("| option | default |", 0) == 0) {
            inTable = true;
            continue;
        }
        if (!inTable || line.rfind("|---", 0) == 0) {
            continue;
        }
        if (line.empty() || line[0] != '|') {
            inTable = false;
            continue;
        }
        const std::vector<std::string> row = cells(line);
        if (row.size() != 2) {
            ADD_FAILURE() << "not a row of two cells: " << line;
            continue;
        }
        const auto named = namedOptions(row[0]);
        EXPECT_FALSE(named.empty()) << "a row that names no option: " << line;
        const std::vector<std::string> parts = commaParts(row[1]);
        for (size_t i = 0; i < named.size(); ++i) {
            const std::string& own =
                named.size() > 1 && parts.size() == named.size() ? parts[i] : row[1];
            EXPECT_EQ(out.count(named[i].first), 0u) << named[i].first << " twice in the README";
            out[named[i].first] = readmeFacts(named[i].second, own);
        }
    }
    return out;
}

// The options `plughost help CMD` lists: "  NAME VALUE  text" with the text going on in lines
// indented further.
std::map<std::string, OptionFacts> helpOptions(const std::string& help) {
    std::map<std::string, std::string> texts;
    std::map<std::string, std::string> values;
    std::string current;
    for (const std::string& line : lines(help)) {
        if (line.rfind("  -", 0) == 0) {
            std::istringstream words(line);
            std::string name;
            words >> name;
            const size_t gap = line.find("  ", 2 + name.size());
            values[name] = trimmed(line.substr(2 + name.size(), gap - 2 - name.size()));
            texts[name] = gap == std::string::npos ? "" : trimmed(line.substr(gap));
            current = name;
        } else if (!current.empty() && line.rfind("    ", 0) == 0) {
            texts[current] += " " + trimmed(line);
        } else {
            current.clear();
        }
    }
    std::map<std::string, OptionFacts> out;
    for (const auto& [name, text] : texts) {
        OptionFacts f;
        f.value = values[name];
        std::smatch m;
        if (std::regex_search(text, m, std::regex("\\(default (-?[0-9][0-9.]*)"))) {
            f.number = m[1].str();
        }
        f.defaultInWords = text.find("(default:") != std::string::npos;
        if (std::regex_search(text, m, kRangeTo)) {
            f.range = {m[1].str(), m[2].str()};
        }
        out[name] = f;
    }
    return out;
}

TEST(ReadmeOptions, EveryListAgreesWithTheHelp) {
    const std::string readme = readFile(PLUGKIT_SOURCE_DIR "/README.md");
    ASSERT_FALSE(readme.empty());
    // The commands whose options the README lists, each in its section.
    const std::vector<std::pair<std::string, std::string>> lists{
        {"render", "## plughost render"},
#ifdef PLUGKIT_PLAY
        {"play", "## plughost play"},
#endif
    };
    for (const auto& [command, heading] : lists) {
        const auto listed = readmeOptions(readme, heading);
        ASSERT_GE(listed.size(), 3u) << "no option table under " << heading;
        const auto run = runPlughost({"help", command});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::string usage = lines(run.out).front();
        const auto helped = helpOptions(run.out);
        ASSERT_GE(helped.size(), 3u) << run.out;

        for (const auto& [name, readmeSays] : listed) {
            SCOPED_TRACE(command + " " + name);
            const auto it = helped.find(name);
            if (it == helped.end()) {
                ADD_FAILURE() << "the README lists an option the help does not";
                continue;
            }
            const OptionFacts& helpSays = it->second;
            // The value name, or the choices that the usage line spells out ("--interp 0|1|4|8").
            if (readmeSays.value != helpSays.value) {
                EXPECT_NE(usage.find(name + " " + readmeSays.value), std::string::npos) << usage;
            }
            if (readmeSays.range) {
                EXPECT_EQ(readmeSays.range, helpSays.range);
            }
            if (helpSays.number) {
                EXPECT_EQ(readmeSays.number, helpSays.number) << "the README's default differs";
            }
            if (helpSays.defaultInWords) {
                EXPECT_TRUE(readmeSays.defaultInWords)
                    << "the README gives a number where the help describes the default";
            }
        }
        for (const auto& entry : helped) {
            EXPECT_EQ(listed.count(entry.first), 1u) << "plughost help " << command << " lists "
                                                     << entry.first << ", the README does not";
        }
    }
}

} // namespace
