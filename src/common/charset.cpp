/*
 * Turns bytes of a named character set into UTF-8 text. content_type_charset pulls a label out of
 * a Content-Type value, and decode_text takes such a label with the body. A byte-order mark
 * settles the encoding at once; otherwise encoding_for_label maps the label to a name from the
 * static table and decode_with picks a decoder by that exact name. UTF-16 and x-user-defined are
 * decoded here, UTF-8 goes to lossy_utf8, and the remaining encodings go through iconv. The
 * spellings in the table, in iconv_name and in decode_with must therefore agree.
 */
#include "common/charset.hpp"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <utility>

#include "common/text.hpp"

namespace quorvane {

namespace {

// Neither member owns its text. An initializer_list does not copy its elements when it is copied,
// so entries are meant to be read in place inside the static table.
struct EncodingLabels {
    std::string_view name;
    std::initializer_list<std::string_view> labels;
};

// The Encoding Standard's label table (encodings.json), by encoding.
const std::array<EncodingLabels, 40>& label_table() {
    // Labels must be written in lower case: encoding_for_label lowers the input and then compares
    // for equality, so a label with a capital letter here would not match. The names keep their
    // mixed case because later comparisons are exact.
    static const std::array<EncodingLabels, 40> table = {{
        {"UTF-8",
         {"unicode-1-1-utf-8", "unicode11utf8", "unicode20utf8", "utf-8", "utf8",
          "x-unicode20utf8"}},
        {"IBM866", {"866", "cp866", "csibm866", "ibm866"}},
        {"ISO-8859-2",
         {"csisolatin2", "iso-8859-2", "iso-ir-101", "iso8859-2", "iso88592", "iso_8859-2",
          "iso_8859-2:1987", "l2", "latin2"}},
        {"ISO-8859-3",
         {"csisolatin3", "iso-8859-3", "iso-ir-109", "iso8859-3", "iso88593", "iso_8859-3",
          "iso_8859-3:1988", "l3", "latin3"}},
        {"ISO-8859-4",
         {"csisolatin4", "iso-8859-4", "iso-ir-110", "iso8859-4", "iso88594", "iso_8859-4",
          "iso_8859-4:1988", "l4", "latin4"}},
        {"ISO-8859-5",
         {"csisolatincyrillic", "cyrillic", "iso-8859-5", "iso-ir-144", "iso8859-5", "iso88595",
          "iso_8859-5", "iso_8859-5:1988"}},
        {"ISO-8859-6",
         {"arabic", "asmo-708", "csiso88596e", "csiso88596i", "csisolatinarabic", "ecma-114",
          "iso-8859-6", "iso-8859-6-e", "iso-8859-6-i", "iso-ir-127", "iso8859-6", "iso88596",
          "iso_8859-6", "iso_8859-6:1987"}},
        {"ISO-8859-7",
         {"csisolatingreek", "ecma-118", "elot_928", "greek", "greek8", "iso-8859-7", "iso-ir-126",
          "iso8859-7", "iso88597", "iso_8859-7", "iso_8859-7:1987", "sun_eu_greek"}},
        {"ISO-8859-8",
         {"csiso88598e", "csisolatinhebrew", "hebrew", "iso-8859-8", "iso-8859-8-e", "iso-ir-138",
          "iso8859-8", "iso88598", "iso_8859-8", "iso_8859-8:1988", "visual"}},
        {"ISO-8859-8-I", {"csiso88598i", "iso-8859-8-i", "logical"}},
        {"ISO-8859-10",
         {"csisolatin6", "iso-8859-10", "iso-ir-157", "iso8859-10", "iso885910", "l6", "latin6"}},
        {"ISO-8859-13", {"iso-8859-13", "iso8859-13", "iso885913"}},
        {"ISO-8859-14", {"iso-8859-14", "iso8859-14", "iso885914"}},
        {"ISO-8859-15",
         {"csisolatin9", "iso-8859-15", "iso8859-15", "iso885915", "iso_8859-15", "l9"}},
        {"ISO-8859-16", {"iso-8859-16"}},
        {"KOI8-R", {"cskoi8r", "koi", "koi8", "koi8-r", "koi8_r"}},
        {"KOI8-U", {"koi8-ru", "koi8-u"}},
        {"macintosh", {"csmacintosh", "mac", "macintosh", "x-mac-roman"}},
        {"windows-874",
         {"dos-874", "iso-8859-11", "iso8859-11", "iso885911", "tis-620", "windows-874"}},
        {"windows-1250", {"cp1250", "windows-1250", "x-cp1250"}},
        {"windows-1251", {"cp1251", "windows-1251", "x-cp1251"}},
        {"windows-1252",
         {"ansi_x3.4-1968", "ascii", "cp1252", "cp819", "csisolatin1", "ibm819", "iso-8859-1",
          "iso-ir-100", "iso8859-1", "iso88591", "iso_8859-1", "iso_8859-1:1987", "l1", "latin1",
          "us-ascii", "windows-1252", "x-cp1252"}},
        {"windows-1253", {"cp1253", "windows-1253", "x-cp1253"}},
        {"windows-1254",
         {"cp1254", "csisolatin5", "iso-8859-9", "iso-ir-148", "iso8859-9", "iso88599",
          "iso_8859-9", "iso_8859-9:1989", "l5", "latin5", "windows-1254", "x-cp1254"}},
        {"windows-1255", {"cp1255", "windows-1255", "x-cp1255"}},
        {"windows-1256", {"cp1256", "windows-1256", "x-cp1256"}},
        {"windows-1257", {"cp1257", "windows-1257", "x-cp1257"}},
        {"windows-1258", {"cp1258", "windows-1258", "x-cp1258"}},
        {"x-mac-cyrillic", {"x-mac-cyrillic", "x-mac-ukrainian"}},
        {"GBK",
         {"chinese", "csgb2312", "csiso58gb231280", "gb2312", "gb_2312", "gb_2312-80", "gbk",
          "iso-ir-58", "x-gbk"}},
        {"gb18030", {"gb18030"}},
        {"Big5", {"big5", "big5-hkscs", "cn-big5", "csbig5", "x-x-big5"}},
        {"EUC-JP", {"cseucpkdfmtjapanese", "euc-jp", "x-euc-jp"}},
        {"ISO-2022-JP", {"csiso2022jp", "iso-2022-jp"}},
        {"Shift_JIS",
         {"csshiftjis", "ms932", "ms_kanji", "shift-jis", "shift_jis", "sjis", "windows-31j",
          "x-sjis"}},
        {"EUC-KR",
         {"cseuckr", "csksc56011987", "euc-kr", "iso-ir-149", "korean", "ks_c_5601-1987",
          "ks_c_5601-1989", "ksc5601", "ksc_5601", "windows-949"}},
        {"replacement",
         {"csiso2022kr", "hz-gb-2312", "iso-2022-cn", "iso-2022-cn-ext", "iso-2022-kr",
          "replacement"}},
        {"UTF-16BE", {"unicodefffe", "utf-16be"}},
        {"UTF-16LE",
         {"csunicode", "iso-10646-ucs-2", "ucs-2", "unicode", "unicodefeff", "utf-16", "utf-16le"}},
        {"x-user-defined", {"x-user-defined"}},
    }};
    return table;
}

// glibc's converter names where they differ from the standard's encoding names.
std::string_view iconv_name(std::string_view encoding) {
    // ISO-8859-8-I shares its byte mapping with ISO-8859-8 and differs in text direction, which
    // does not matter for conversion. Big5, Shift_JIS and EUC-KR map to the wider converters,
    // since the standard's versions include the extension characters that the plain ones lack.
    static constexpr std::pair<std::string_view, std::string_view> names[] = {
        {"ISO-8859-8-I", "ISO-8859-8"},
        {"macintosh", "MACINTOSH"},
        {"windows-874", "CP874"},
        {"x-mac-cyrillic", "MAC-CYRILLIC"},
        {"GBK", "GBK"},
        {"gb18030", "GB18030"},
        {"Big5", "BIG5-HKSCS"},
        {"Shift_JIS", "WINDOWS-31J"},
        {"EUC-KR", "CP949"},
    };
    for (const auto& [from, to] : names) {
        if (from == encoding) return to;
    }
    return encoding;
}

// Writes one code point as one to four bytes, the lead byte holding the top bits and each later
// byte six more. U+20AC takes three: 0xE0 | 2 gives E2, then 0x80 | 2 gives 82, then 0x80 | 0x2C
// gives AC. Surrogates and values above U+10FFFF are not checked here, so callers must keep them
// out.
void append_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// U+FFFD already encoded as UTF-8, so it can be appended directly.
constexpr std::string_view replacement_char = "\xEF\xBF\xBD";

// UTF-16 by hand: unpaired surrogates become U+FFFD, an odd last byte too.
std::string decode_utf16(std::string_view bytes, bool big_endian) {
    std::string out;
    std::size_t i = 0;
    // Reads two bytes, so the caller must know that at + 1 is in range. The casts to unsigned char
    // keep bytes from 0x80 up from being sign-extended into the upper bits.
    auto unit = [&](std::size_t at) -> std::uint32_t {
        const auto a = static_cast<unsigned char>(bytes[at]);
        const auto b = static_cast<unsigned char>(bytes[at + 1]);
        return big_endian ? (a << 8) | b : (b << 8) | a;
    };
    // Written as i + 1 < size because size - 1 would wrap around for empty input.
    while (i + 1 < bytes.size()) {
        std::uint32_t u = unit(i);
        i += 2;
        if (u >= 0xD800 && u <= 0xDBFF) {
            // A high surrogate needs a whole second unit behind it. D83D DE00 gives 0x10000 +
            // (0x3D << 10) + 0x200 = U+1F600.
            if (i + 1 < bytes.size()) {
                std::uint32_t low = unit(i);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    i += 2;
                    append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                    continue;
                }
            }
            // Only the high surrogate has been consumed. The unit after it is read again on the
            // next turn, so D800 0041 yields U+FFFD followed by "A" and the letter is not lost.
            out += replacement_char;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            out += replacement_char;
        } else {
            append_utf8(out, u);
        }
    }
    if (i < bytes.size()) out += replacement_char;
    return out;
}

// Any other encoding through iconv; a byte it cannot convert becomes U+FFFD and is skipped.
std::string decode_iconv(std::string_view bytes, std::string_view encoding) {
    const std::string from(iconv_name(encoding));
    iconv_t cd = ::iconv_open("UTF-8", from.c_str());
    // When iconv has no such converter, the bytes are read as UTF-8 so that the caller still gets
    // text.
    if (cd == reinterpret_cast<iconv_t>(-1)) return lossy_utf8(bytes);
    std::string out;
    std::array<char, 4096> buffer{};
    // iconv takes a non-const pointer for its input but does not write through it.
    char* in = const_cast<char*>(bytes.data());
    std::size_t in_left = bytes.size();
    while (in_left > 0) {
        char* dst = buffer.data();
        std::size_t dst_left = buffer.size();
        const std::size_t rc = ::iconv(cd, &in, &in_left, &dst, &dst_left);
        // Appended before the result is examined, because iconv stores the characters it converted
        // ahead of the point where it stopped, even when it reports an error.
        out.append(buffer.data(), buffer.size() - dst_left);
        if (rc != static_cast<std::size_t>(-1)) continue;
        // The output buffer is full, and in and in_left already point past what was converted, so
        // the next turn goes on with an empty buffer. 10000 ASCII letters take three turns: 4096,
        // 4096 and 1808.
        if (errno == E2BIG) continue;
        // EILSEQ, or EINVAL for an incomplete sequence at the end: one byte becomes U+FFFD.
        out += replacement_char;
        // Stepping over one byte guarantees progress, so the loop ends on any input. The bytes
        // behind it are tried afresh, and the call with null arguments puts the converter back in
        // its initial state so that a broken sequence does not colour what follows.
        ++in;
        --in_left;
        ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    // A call without input makes the converter write out anything it still holds back, which would
    // otherwise be missing from the end of the text.
    char* dst = buffer.data();
    std::size_t dst_left = buffer.size();
    ::iconv(cd, nullptr, nullptr, &dst, &dst_left);
    out.append(buffer.data(), buffer.size() - dst_left);
    ::iconv_close(cd);
    return out;
}

// Expects a name from label_table, not a label: "utf8" would miss the first test and be handed to
// iconv.
std::string decode_with(std::string_view bytes, std::string_view encoding) {
    if (encoding == "UTF-8") return lossy_utf8(bytes);
    if (encoding == "UTF-16LE") return decode_utf16(bytes, false);
    if (encoding == "UTF-16BE") return decode_utf16(bytes, true);
    // The content is not decoded at all: a body of any length above zero becomes a single U+FFFD.
    if (encoding == "replacement")
        return bytes.empty() ? std::string() : std::string(replacement_char);
    if (encoding == "x-user-defined") {
        std::string out;
        // Bytes below 0x80 stay ASCII and the upper half moves into the private use area: 0x80
        // becomes U+F780 and 0xFF becomes U+F7FF, so the original bytes can be recovered from the
        // text.
        for (unsigned char c : bytes) append_utf8(out, c < 0x80 ? c : 0xF780 + c - 0x80);
        return out;
    }
    return decode_iconv(bytes, encoding);
}

// Returns a narrower view of the same characters, valid only as long as the caller's text. Input
// that is all white space gives an empty view.
std::string_view trim_ascii_space(std::string_view s) {
    auto space = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
    };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace

// Starts at the first ";", so the media type itself is not examined, and stops at the first
// parameter named charset. In `text/html; Charset="utf-8"` the parameter is trimmed, its name
// lowered and its quotes removed, giving utf-8. A parameter with nothing after "=" gives an empty
// string, not nullopt.
std::optional<std::string> content_type_charset(std::string_view content_type) {
    std::size_t pos = content_type.find(';');
    while (pos != std::string_view::npos) {
        std::string_view rest = content_type.substr(pos + 1);
        const std::size_t next = rest.find(';');
        std::string_view param = trim_ascii_space(rest.substr(0, next));
        const std::size_t eq = param.find('=');
        if (eq != std::string_view::npos &&
            ascii_lower(trim_ascii_space(param.substr(0, eq))) == "charset") {
            std::string_view value = trim_ascii_space(param.substr(eq + 1));
            // The size test keeps a lone quote from counting as both the opening and the closing
            // one.
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
                value = value.substr(1, value.size() - 2);
            }
            return std::string(value);
        }
        // next counts from the start of rest, which begins at pos + 1, so both are added to get
        // back to a position in content_type. In "a;b;c", pos 1 and next 1 give 3, the second ";".
        pos = next == std::string_view::npos ? next : pos + 1 + next;
    }
    return std::nullopt;
}

std::optional<std::string_view> encoding_for_label(std::string_view label) {
    const std::string wanted = ascii_lower(trim_ascii_space(label));
    for (const auto& entry : label_table()) {
        for (std::string_view l : entry.labels) {
            // The view points at a string literal in the static table, so it stays valid after the
            // caller's label is gone.
            if (l == wanted) return entry.name;
        }
    }
    return std::nullopt;
}

// The marks are tested before the label is looked at, so a body that starts with FF FE is read as
// UTF-16LE even if the label says windows-1251. Input shorter than a mark simply does not match
// it.
std::string decode_text(std::string_view bytes, std::optional<std::string_view> label) {
    if (bytes.starts_with("\xEF\xBB\xBF")) return lossy_utf8(bytes.substr(3));
    if (bytes.starts_with("\xFF\xFE")) return decode_utf16(bytes.substr(2), false);
    if (bytes.starts_with("\xFE\xFF")) return decode_utf16(bytes.substr(2), true);
    std::string_view encoding = "UTF-8";
    if (label) {
        // An empty label is not in the table either, so it also leaves UTF-8 in place.
        if (auto known = encoding_for_label(*label)) encoding = *known;
    }
    return decode_with(bytes, encoding);
}

}  // namespace quorvane
