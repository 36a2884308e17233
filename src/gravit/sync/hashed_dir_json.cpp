#include "gravit/sync/hashed_dir_json.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "common/base64.hpp"
#include "common/safe_path.hpp"
#include "common/text.hpp"
#include "json/record.hpp"

namespace quorvane::gravit::hdir_wire {

// Entry maps read by the rules of their level: tags may be variant indexes below the top only.
enum class Level { Top, Nested };

struct DigestField {
    std::optional<std::string> bytes;
};
struct EntriesField {
    HashedMap map;
};

struct FileFields {
    std::uint64_t size = 0;
    DigestField digest;
    bool flag = false;
};
struct DirFields {
    EntriesField map;
    bool flag = false;
};

json::JsonResult<HashedMap> read_entries(json::Reader& r, Level level);

}  // namespace quorvane::gravit::hdir_wire

namespace quorvane::json {

template <>
struct Codec<gravit::hdir_wire::DigestField> {
    static JsonResult<gravit::hdir_wire::DigestField> read(Reader& r) {
        auto value = r.read_any();
        if (!value) return fail(std::move(value).error());
        return gravit::hdir_wire::DigestField{gravit::decode_digest(*value)};
    }
};

template <>
struct Codec<gravit::hdir_wire::EntriesField> {
    static JsonResult<gravit::hdir_wire::EntriesField> read(Reader& r) {
        auto map = gravit::hdir_wire::read_entries(r, gravit::hdir_wire::Level::Nested);
        if (!map) return fail(std::move(map).error());
        return gravit::hdir_wire::EntriesField{std::move(*map)};
    }
};

template <>
struct RecordTraits<gravit::hdir_wire::FileFields> {
    using F = gravit::hdir_wire::FileFields;
    static constexpr std::string_view name = "variant HashedEntry::File";
    static constexpr auto fields =
        std::make_tuple(field("size", &F::size), field("digest", &F::digest).optional(),
                        field("flag", &F::flag).optional());
};

template <>
struct RecordTraits<gravit::hdir_wire::DirFields> {
    using F = gravit::hdir_wire::DirFields;
    static constexpr std::string_view name = "variant HashedEntry::Dir";
    static constexpr auto fields =
        std::make_tuple(field("map", &F::map).optional(), field("flag", &F::flag).optional());
};

}  // namespace quorvane::json

namespace quorvane::gravit::hdir_wire {

using json::Codec;
using json::JsonError;
using json::JsonResult;
using json::Reader;

namespace {

constexpr std::string_view entry_expected = "internally tagged enum HashedEntry";
constexpr std::string_view tag_expected = "variant identifier";

JsonResult<HashedEntry::Kind> tag_from_text(const std::string& tag) {
    if (tag == "FILE" || tag == "file") return HashedEntry::Kind::File;
    if (tag == "DIR" || tag == "dir") return HashedEntry::Kind::Dir;
    return fail(JsonError{
        fmt::format("unknown variant `{}`, expected one of `FILE`, `file`, `DIR`, `dir`", tag)});
}

JsonResult<HashedEntry::Kind> read_tag(Reader& r, Level level) {
    const int c = r.peek_non_blank();
    if (c == '"') {
        auto text = r.read_string();
        if (!text) return fail(std::move(text).error());
        return tag_from_text(*text);
    }
    const bool number = c == '-' || (c >= '0' && c <= '9');
    if (!number || level == Level::Top) return fail(r.invalid_type(tag_expected));
    auto n = r.read_number(tag_expected);
    if (!n) return fail(std::move(n).error());
    switch (n->kind) {
        case json::Number::Kind::Unsigned:
            if (n->u == 0) return HashedEntry::Kind::File;
            if (n->u == 1) return HashedEntry::Kind::Dir;
            return fail(Reader::invalid_value_unsigned(n->u, "variant index 0 <= i < 2"));
        case json::Number::Kind::Signed:
            return fail(JsonError{
                fmt::format("invalid type: integer `{}`, expected {}", n->i, tag_expected)});
        case json::Number::Kind::Float:
            break;
    }
    return fail(Reader::invalid_type_float(n->f, tag_expected));
}

HashedEntry from_fields(FileFields&& f) {
    return HashedEntry::file(f.size, std::move(f.digest.bytes), f.flag);
}
HashedEntry from_fields(DirFields&& f) {
    return HashedEntry::dir(std::move(f.map.map), f.flag);
}

// Keyed form: the tag may stand after the other members, so the object is scanned for it first
// and then read again as the variant's record.
JsonResult<HashedEntry> read_keyed_entry(Reader& r, Level level) {
    const std::size_t start = r.offset();
    std::optional<HashedEntry::Kind> kind;
    auto scanned = r.read_object(entry_expected, [&](std::string&& key) -> JsonResult<void> {
        QV_TRY_VOID(r.expect_colon());
        if (key != "type" || kind) return r.skip_value();
        auto tag = read_tag(r, level);
        if (!tag) return fail(std::move(tag).error());
        kind = *tag;
        return Ok{};
    });
    if (!scanned) return fail(std::move(scanned).error());
    if (!kind) return fail(JsonError{"missing field `type`"});
    r.rewind(start);
    if (*kind == HashedEntry::Kind::File) {
        auto fields = Codec<FileFields>::read(r);
        if (!fields) return fail(std::move(fields).error());
        return from_fields(std::move(*fields));
    }
    auto fields = Codec<DirFields>::read(r);
    if (!fields) return fail(std::move(fields).error());
    return from_fields(std::move(*fields));
}

// Positional form: the tag, then the variant's fields in order; only a file's size is required.
JsonResult<HashedEntry> read_positional_entry(Reader& r, Level level) {
    QV_TRY_VOID(r.begin_seq(entry_expected));
    bool first = true;
    auto more = r.next_element(first);
    if (!more) return fail(std::move(more).error());
    if (!*more) return fail(JsonError{"missing field `type`"});
    auto kind = read_tag(r, level);
    if (!kind) return fail(std::move(kind).error());

    // Reads the next element into `out` when there is one; false at the end of the array.
    auto next = [&]<class T>(T& out) -> JsonResult<bool> {
        auto has = r.next_element(first);
        if (!has) return fail(std::move(has).error());
        if (!*has) return false;
        auto v = Codec<T>::read(r);
        if (!v) return fail(std::move(v).error());
        out = std::move(*v);
        return true;
    };

    HashedEntry entry;
    if (*kind == HashedEntry::Kind::File) {
        FileFields f;
        auto has_size = next(f.size);
        if (!has_size) return fail(std::move(has_size).error());
        if (!*has_size) {
            return fail(
                JsonError{fmt::format("invalid length 0, expected struct {} with 3 elements",
                                      json::RecordTraits<FileFields>::name)});
        }
        auto has_digest = next(f.digest);
        if (!has_digest) return fail(std::move(has_digest).error());
        if (*has_digest) {
            auto has_flag = next(f.flag);
            if (!has_flag) return fail(std::move(has_flag).error());
        }
        entry = from_fields(std::move(f));
    } else {
        DirFields f;
        auto has_map = next(f.map);
        if (!has_map) return fail(std::move(has_map).error());
        if (*has_map) {
            auto has_flag = next(f.flag);
            if (!has_flag) return fail(std::move(has_flag).error());
        }
        entry = from_fields(std::move(f));
    }
    QV_TRY_VOID(r.end_seq());
    return entry;
}

JsonResult<HashedEntry> parse_hashed_entry(Reader& r, Level level) {
    const int c = r.peek_non_blank();
    if (c == '{') return read_keyed_entry(r, level);
    if (c == '[') return read_positional_entry(r, level);
    return fail(r.invalid_type(entry_expected));
}

// The value of the tree's "map": a wrapper object whose own "map" holds the entries, the
// entries object itself, or (anything that is not an object) no entries at all.
JsonResult<HashedMap> parse_dir_map(Reader& r) {
    if (r.peek_non_blank() != '{') {
        QV_TRY_VOID(r.skip_value());
        return HashedMap{};
    }
    const std::size_t start = r.offset();
    bool wrapped = false;
    QV_TRY_VOID(r.read_object("a map", [&](std::string&& key) -> JsonResult<void> {
        QV_TRY_VOID(r.expect_colon());
        if (key == "map") wrapped = true;
        return r.skip_value();
    }));
    r.rewind(start);
    if (!wrapped) return read_entries(r, Level::Top);
    HashedMap entries;
    QV_TRY_VOID(r.read_object("a map", [&](std::string&& key) -> JsonResult<void> {
        QV_TRY_VOID(r.expect_colon());
        if (key != "map") return r.skip_value();
        auto map = read_entries(r, Level::Top);
        if (!map) return fail(std::move(map).error());
        entries = std::move(*map);
        return Ok{};
    }));
    return entries;
}

JsonResult<HashedDir> parse_tree(Reader& r) {
    constexpr std::string_view expected = "struct HashedDir";
    const int c = r.peek_non_blank();
    if (c == '{') {
        HashedDir tree;
        bool seen = false;
        QV_TRY_VOID(r.read_object(expected, [&](std::string&& key) -> JsonResult<void> {
            QV_TRY_VOID(r.expect_colon());
            if (key != "map") return r.skip_value();
            if (seen) return fail(JsonError{"duplicate field `map`"});
            seen = true;
            auto map = parse_dir_map(r);
            if (!map) return fail(std::move(map).error());
            tree.map = std::move(*map);
            return Ok{};
        }));
        return tree;
    }
    if (c != '[') return fail(r.invalid_type(expected));
    QV_TRY_VOID(r.begin_seq(expected));
    bool first = true;
    auto more = r.next_element(first);
    if (!more) return fail(std::move(more).error());
    HashedDir tree;
    if (*more) {
        auto map = parse_dir_map(r);
        if (!map) return fail(std::move(map).error());
        tree.map = std::move(*map);
        std::size_t length = 1;
        while (true) {
            auto another = r.next_element(first);
            if (!another) return fail(std::move(another).error());
            if (!*another) break;
            QV_TRY_VOID(r.skip_value());
            ++length;
        }
        if (length > 1) {
            return fail(JsonError{
                fmt::format("invalid length {}, expected fewer elements in array", length)});
        }
    }
    QV_TRY_VOID(r.end_seq());
    return tree;
}

}  // namespace

JsonResult<HashedMap> read_entries(Reader& r, Level level) {
    HashedMap out;
    QV_TRY_VOID(r.read_object("a map", [&](std::string&& name) -> JsonResult<void> {
        if (!is_safe_component(name)) {
            return fail(JsonError{fmt::format(
                "unsafe entry name {}: an entry must be one path component inside its folder",
                json::debug_quote(name))});
        }
        QV_TRY_VOID(r.expect_colon());
        auto entry = parse_hashed_entry(r, level);
        if (!entry) return fail(std::move(entry).error());
        out.insert_or_assign(std::move(name), std::move(*entry));
        return Ok{};
    }));
    return out;
}

}  // namespace quorvane::gravit::hdir_wire

namespace quorvane::gravit {

namespace {

bool is_hex_digit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int hex_value(char c) {
    if (c <= '9') return c - '0';
    if (c >= 'a') return c - 'a' + 10;
    return c - 'A' + 10;
}

std::optional<std::string> decode_hex(std::string_view text) {
    if (text.size() % 2 != 0) return std::nullopt;
    for (char c : text) {
        if (!is_hex_digit(c)) return std::nullopt;
    }
    std::string out;
    out.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        out.push_back(static_cast<char>(hex_value(text[i]) * 16 + hex_value(text[i + 1])));
    }
    return out;
}

// Standard or URL-safe alphabet (not mixed), with or without the "=" padding.
std::optional<std::string> decode_any_base64(std::string_view text) {
    const bool url_safe = text.find_first_of("-_") != std::string_view::npos;
    const bool standard = text.find_first_of("+/") != std::string_view::npos;
    if (url_safe && standard) return std::nullopt;
    std::string canonical(text);
    if (url_safe) {
        for (char& c : canonical) {
            if (c == '-')
                c = '+';
            else if (c == '_')
                c = '/';
        }
    }
    if (canonical.find('=') == std::string::npos) {
        if (canonical.size() % 4 == 1) return std::nullopt;
        while (canonical.size() % 4 != 0) canonical.push_back('=');
    }
    return base64_decode_strict(canonical);
}

}  // namespace

std::optional<std::string> decode_digest(const nlohmann::json& value) {
    if (value.is_string()) {
        const std::string_view text = trim(value.get_ref<const std::string&>());
        if (text.empty()) return std::nullopt;
        auto bytes = decode_hex(text);
        if (!bytes) bytes = decode_any_base64(text);
        if (!bytes || bytes->empty()) return std::nullopt;
        return bytes;
    }
    if (value.is_array()) {
        std::string out;
        out.reserve(value.size());
        for (const auto& element : value) {
            if (!element.is_number_integer()) return std::nullopt;
            if (element.is_number_unsigned()) {
                out.push_back(static_cast<char>(element.get<std::uint64_t>() % 256));
            } else {
                const auto v = element.get<std::int64_t>();
                if (v < 0) return std::nullopt;
                out.push_back(static_cast<char>(v % 256));
            }
        }
        return out;
    }
    return std::nullopt;
}

Result<HashedDir, std::string> parse_hashed_dir(const nlohmann::json& value) {
    json::Writer w;
    w.any(value);
    json::Reader r(w.text());
    auto tree = hdir_wire::parse_tree(r);
    if (!tree) return fail(std::move(tree).error().message);
    return std::move(*tree);
}

}  // namespace quorvane::gravit
