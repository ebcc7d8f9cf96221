// The export tables of the newer-interface plug-ins hold MP_GetFactory and nothing else of ours.
// Read straight from the ELF dynamic symbol table, as the loader sees it.
#include "tests/support/BuiltPlugins.h"

#include <elf.h>
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

// Names of the defined global and weak symbols in a 64-bit ELF file's .dynsym, or an error text.
std::set<std::string> definedDynamicSymbols(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::vector<char> file(in ? static_cast<size_t>(in.tellg()) : 0);
    in.seekg(0);
    in.read(file.data(), static_cast<std::streamsize>(file.size()));
    std::set<std::string> names;
    auto fits = [&](uint64_t offset, uint64_t size) {
        return offset <= file.size() && size <= file.size() - offset;
    };
    if (!fits(0, sizeof(Elf64_Ehdr)) ||
        std::string(file.data(), 4) != "\x7f"
                                       "ELF" ||
        file[EI_CLASS] != ELFCLASS64) {
        error = path + ": not a 64-bit ELF file";
        return names;
    }
    const auto* header = reinterpret_cast<const Elf64_Ehdr*>(file.data());
    if (!fits(header->e_shoff, uint64_t{header->e_shnum} * sizeof(Elf64_Shdr))) {
        error = path + ": section table out of range";
        return names;
    }
    const auto* sections = reinterpret_cast<const Elf64_Shdr*>(file.data() + header->e_shoff);
    for (int i = 0; i < header->e_shnum; ++i) {
        const Elf64_Shdr& table = sections[i];
        if (table.sh_type != SHT_DYNSYM || table.sh_link >= header->e_shnum) {
            continue;
        }
        const Elf64_Shdr& strings = sections[table.sh_link];
        if (!fits(table.sh_offset, table.sh_size) || !fits(strings.sh_offset, strings.sh_size)) {
            error = path + ": symbol table out of range";
            return names;
        }
        const auto* symbols = reinterpret_cast<const Elf64_Sym*>(file.data() + table.sh_offset);
        const size_t count = table.sh_size / sizeof(Elf64_Sym);
        for (size_t s = 0; s < count; ++s) {
            const Elf64_Sym& sym = symbols[s];
            const int binding = ELF64_ST_BIND(sym.st_info);
            if (sym.st_shndx == SHN_UNDEF || (binding != STB_GLOBAL && binding != STB_WEAK) ||
                sym.st_name >= strings.sh_size) {
                continue;
            }
            names.insert(std::string(file.data() + strings.sh_offset + sym.st_name));
        }
    }
    return names;
}

TEST(ExportTable, NewerInterfacePluginsExportOnlyMpGetFactory) {
    for (const std::string& path : {testsupport::shippedPluginPath("zorsampler"),
                                    testsupport::shippedPluginPath("qoguitools"),
                                    testsupport::testPluginPath("sdk3testplugin")}) {
        std::string error;
        const std::set<std::string> exported = definedDynamicSymbols(path, error);
        EXPECT_TRUE(error.empty()) << error;
        EXPECT_EQ(exported, std::set<std::string>{"MP_GetFactory"}) << path;
    }
}

TEST(ExportTable, ReaderSeesEveryExportOfALibrary) {
    // The library without an entry point exports its one function: the reader is not blind.
    std::string error;
    const auto exported = definedDynamicSymbols(testsupport::testPluginPath("noentry"), error);
    EXPECT_TRUE(error.empty()) << error;
    EXPECT_EQ(exported.count("notAPlugin"), 1u);
    EXPECT_EQ(exported.count("MP_GetFactory"), 0u);
}

} // namespace
