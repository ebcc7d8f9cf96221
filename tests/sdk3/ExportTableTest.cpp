// The export tables of the newer-interface plug-ins hold MP_GetFactory and nothing else of ours.
// Read straight from the ELF dynamic symbol table, as the loader sees it.
#include "tests/support/BuiltPlugins.h"

#include <elf.h>
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// The ELF types of the libraries this program can load: 32-bit ones in a 32-bit build.
struct Elf32Types {
    using Ehdr = Elf32_Ehdr;
    using Shdr = Elf32_Shdr;
    using Sym = Elf32_Sym;
    static constexpr unsigned char kClass = ELFCLASS32;
};
struct Elf64Types {
    using Ehdr = Elf64_Ehdr;
    using Shdr = Elf64_Shdr;
    using Sym = Elf64_Sym;
    static constexpr unsigned char kClass = ELFCLASS64;
};
using Elf = std::conditional_t<sizeof(void*) == 8, Elf64Types, Elf32Types>;

// Names of the defined global and weak symbols in the .dynsym of an ELF file of this program's
// width, or an error text.
std::set<std::string> definedDynamicSymbols(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::vector<char> file(in ? static_cast<size_t>(in.tellg()) : 0);
    in.seekg(0);
    in.read(file.data(), static_cast<std::streamsize>(file.size()));
    std::set<std::string> names;
    auto fits = [&](uint64_t offset, uint64_t size) {
        return offset <= file.size() && size <= file.size() - offset;
    };
    if (!fits(0, sizeof(Elf::Ehdr)) ||
        std::string(file.data(), 4) != "\x7f"
                                       "ELF" ||
        file[EI_CLASS] != Elf::kClass) {
        error = path + ": not an ELF file of " + std::to_string(8 * sizeof(void*)) + " bits";
        return names;
    }
    const auto* header = reinterpret_cast<const Elf::Ehdr*>(file.data());
    if (!fits(header->e_shoff, uint64_t{header->e_shnum} * sizeof(Elf::Shdr))) {
        error = path + ": section table out of range";
        return names;
    }
    const auto* sections = reinterpret_cast<const Elf::Shdr*>(file.data() + header->e_shoff);
    for (int i = 0; i < header->e_shnum; ++i) {
        const Elf::Shdr& table = sections[i];
        if (table.sh_type != SHT_DYNSYM || table.sh_link >= header->e_shnum) {
            continue;
        }
        const Elf::Shdr& strings = sections[table.sh_link];
        if (!fits(table.sh_offset, table.sh_size) || !fits(strings.sh_offset, strings.sh_size)) {
            error = path + ": symbol table out of range";
            return names;
        }
        const auto* symbols = reinterpret_cast<const Elf::Sym*>(file.data() + table.sh_offset);
        const size_t count = table.sh_size / sizeof(Elf::Sym);
        for (size_t s = 0; s < count; ++s) {
            const Elf::Sym& sym = symbols[s];
            const int binding = sym.st_info >> 4; // ELF32_ST_BIND and ELF64_ST_BIND alike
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
