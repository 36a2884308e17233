/*
 * Trims, lower-cases, parses and repairs text held as raw bytes. trim and lossy_utf8 both walk
 * their input through decode_at, which relies on is_valid_utf8 to find one code point at a time,
 * so they agree on what a character is. trim and strip_trailing_slashes return views into the
 * caller's buffer, which must outlive the result; the other public functions return values of
 * their own.
 */
#include "common/text.hpp"

#include <cstdint>

#include "common/utf8.hpp"

namespace quorvane {

namespace {

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// Decodes the code point starting at `i`; returns its length, 0 for an invalid sequence.
std::size_t decode_at(std::string_view s, std::size_t i, char32_t& out) {
    // Tries lengths 1 to 4 and takes the first that validates. A cut-off character is not valid by
    // itself, so that length is exactly one code point: for E2 82 AC, lengths 1 and 2 fail and 3
    // gives 0x20AC. `out` stays unset when 0 is returned.
    for (std::size_t len = 1; len <= 4 && i + len <= s.size(); ++len) {
        if (is_valid_utf8(s.substr(i, len))) {
            auto b = reinterpret_cast<const unsigned char*>(s.data() + i);
            switch (len) {
                case 1:
                    out = b[0];
                    break;
                case 2:
                    out = ((b[0] & 0x1Fu) << 6) | (b[1] & 0x3Fu);
                    break;
                case 3:
                    out = ((b[0] & 0x0Fu) << 12) | ((b[1] & 0x3Fu) << 6) | (b[2] & 0x3Fu);
                    break;
                default:
                    out = ((b[0] & 0x07u) << 18) | ((b[1] & 0x3Fu) << 12) | ((b[2] & 0x3Fu) << 6) |
                          (b[3] & 0x3Fu);
            }
            return len;
        }
    }
    return 0;
}

}  // namespace

std::string_view trim(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size()) {
        char32_t c;
        std::size_t len = decode_at(text, start, c);
        // The length is tested first because `c` is unset after a failed decode. An invalid byte
        // counts as text and ends the trim.
        if (len == 0 || !is_white_space(c)) break;
        start += len;
    }
    std::size_t end = text.size();
    while (end > start) {
        // Step back to the start of the last code point (at most 4 bytes).
        std::size_t back = 1;
        // The bound `end - start` keeps the step back out of the part already trimmed at the
        // front.
        while (back < 4 && back < end - start &&
               (static_cast<unsigned char>(text[end - back]) & 0xC0) == 0x80) {
            ++back;
        }
        char32_t c;
        std::size_t len = decode_at(text, end - back, c);
        // The decoded character must cover every byte stepped over. With a space followed by a
        // stray 0x80, `back` is 2 but the space decodes as 1, so nothing is cut.
        if (len != back || !is_white_space(c)) break;
        end -= back;
    }
    return text.substr(start, end - start);
}

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::string_view strip_trailing_slashes(std::string_view text) {
    while (!text.empty() && text.back() == '/') text.remove_suffix(1);
    return text;
}

std::optional<std::uint32_t> parse_u32_decimal(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // Checking after each digit keeps `value` within 32 bits before the next multiplication,
        // so the 64-bit sum cannot overflow however long the text is. 4294967295 passes and
        // 4294967296 gives none.
        if (value > 0xFFFFFFFFull) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

std::string lossy_utf8(std::string_view bytes) {
    if (is_valid_utf8(bytes)) return std::string(bytes);
    std::string out;
    std::size_t i = 0;
    while (i < bytes.size()) {
        char32_t c;
        std::size_t len = decode_at(bytes, i, c);
        // Skips a single byte per failure, so decoding resumes at the next possible start: E2 82
        // 41 becomes two replacement characters and then "A".
        if (len == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(bytes.substr(i, len));
            i += len;
        }
    }
    return out;
}

}  // namespace quorvane
