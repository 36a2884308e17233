// The package ships the launcher without its debug information, which stays beside the package
// in a file the shipped program names (.gnu_debuglink with the file's CRC) and shares its build
// id with: what a debugger needs to read a crash report of the shipped program.
#include <elf.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <map>
#include <optional>
#include <string_view>

#include "packaging.hpp"
#include "support/temp_dir.hpp"

namespace {

using namespace quorvane;
namespace fs = std::filesystem;

struct Section {
    std::uint32_t type = 0;
    std::string_view contents;  // into the file; empty for sections without contents (SHT_NOBITS)
};

// The sections of a 64-bit little-endian ELF file by name; none when it is not one.
std::optional<std::map<std::string, Section>> elf_sections(const std::string& file) {
    Elf64_Ehdr header;
    if (file.size() < sizeof header || file.compare(0, SELFMAG, ELFMAG) != 0 ||
        file[EI_CLASS] != ELFCLASS64 || file[EI_DATA] != ELFDATA2LSB) {
        return std::nullopt;
    }
    std::memcpy(&header, file.data(), sizeof header);
    auto section_header = [&](std::size_t index) -> std::optional<Elf64_Shdr> {
        const std::size_t at = header.e_shoff + index * sizeof(Elf64_Shdr);
        if (header.e_shentsize != sizeof(Elf64_Shdr) || at + sizeof(Elf64_Shdr) > file.size()) {
            return std::nullopt;
        }
        Elf64_Shdr shdr;
        std::memcpy(&shdr, file.data() + at, sizeof shdr);
        if (shdr.sh_type != SHT_NOBITS && shdr.sh_offset + shdr.sh_size > file.size()) {
            return std::nullopt;
        }
        return shdr;
    };
    const auto names = section_header(header.e_shstrndx);
    if (!names) return std::nullopt;
    std::map<std::string, Section> out;
    for (std::size_t i = 1; i < header.e_shnum; ++i) {
        const auto shdr = section_header(i);
        if (!shdr || shdr->sh_name >= names->sh_size) return std::nullopt;
        const std::string name(file.c_str() + names->sh_offset + shdr->sh_name);
        out[name] = {shdr->sh_type,
                     shdr->sh_type == SHT_NOBITS
                         ? std::string_view()
                         : std::string_view(file).substr(shdr->sh_offset, shdr->sh_size)};
    }
    return out;
}

bool has_debug_sections(const std::map<std::string, Section>& sections) {
    for (const auto& [name, section] : sections) {
        if (name.starts_with(".debug_") && section.type != SHT_NOBITS) return true;
    }
    return false;
}

TEST(LauncherPackage, ShipsTheProgramStrippedAndItsDebugInformationBesideThePackage) {
    test::TempDir root;
    const fs::path program = fs::path(QUORVANE_BINARY_DIR) / "quorvane-launcher";
    const std::string version = "7.8.9";
    const fs::path package = test::make_package(program, version, root / "packages");
    ASSERT_TRUE(fs::exists(package)) << package;
    ASSERT_EQ(test::install_package(package, root / "installed"), 0);

    const std::string built = test::read_file(program);
    const std::string shipped = test::read_file(root / "installed" / "quorvane-launcher");
    const fs::path debug_path = root / "packages" / ("quorvane-launcher-" + version + ".debug");
    ASSERT_TRUE(fs::exists(debug_path));
    const std::string debug = test::read_file(debug_path);
    const auto built_sections = elf_sections(built);
    const auto shipped_sections = elf_sections(shipped);
    const auto debug_sections = elf_sections(debug);
    ASSERT_TRUE(built_sections && shipped_sections && debug_sections);
    ASSERT_TRUE(has_debug_sections(*built_sections)) << "the build carries no debug information";

    // The shipped program: the same code, no debug information and no symbol table.
    EXPECT_FALSE(has_debug_sections(*shipped_sections));
    EXPECT_FALSE(shipped_sections->contains(".symtab"));
    for (const char* name : {".text", ".rodata", ".data", ".note.gnu.build-id"}) {
        ASSERT_TRUE(shipped_sections->contains(name)) << name;
        EXPECT_TRUE(shipped_sections->at(name).contents == built_sections->at(name).contents)
            << name;
    }

    // The debug file: the build's debug information and symbols, under the same build id.
    EXPECT_TRUE(has_debug_sections(*debug_sections));
    EXPECT_TRUE(debug_sections->contains(".symtab"));
    ASSERT_TRUE(debug_sections->contains(".note.gnu.build-id"));
    EXPECT_EQ(debug_sections->at(".note.gnu.build-id").contents,
              built_sections->at(".note.gnu.build-id").contents);
    for (const char* name : {".debug_info", ".debug_line"}) {
        ASSERT_TRUE(debug_sections->contains(name)) << name;
        EXPECT_TRUE(debug_sections->at(name).contents == built_sections->at(name).contents) << name;
    }

    // The link: the debug file's name, padded to four bytes, then its CRC-32.
    ASSERT_TRUE(shipped_sections->contains(".gnu_debuglink"));
    const std::string_view link = shipped_sections->at(".gnu_debuglink").contents;
    const std::string link_name(link.substr(0, link.find('\0')));
    EXPECT_EQ(link_name, debug_path.filename().string());
    const std::size_t crc_at = (link_name.size() + 1 + 3) / 4 * 4;
    ASSERT_EQ(link.size(), crc_at + 4);
    std::uint32_t crc = 0;
    std::memcpy(&crc, link.data() + crc_at, 4);
    EXPECT_EQ(crc, ::crc32(0, reinterpret_cast<const Bytef*>(debug.data()), debug.size()));
}

}  // namespace
