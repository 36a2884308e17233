/*
 * Checks bytes against the well-formed UTF-8 ranges. is_valid_utf8 judges a whole string, while
 * incomplete_utf8_tail looks only at the end, to tell a character cut short from broken bytes.
 * Both narrow the second byte's range by lead byte, and the two sets of ranges must stay in step.
 */
#include "common/utf8.hpp"

namespace quorvane {

bool is_valid_utf8(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p < end) {
        unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int extra;
        // The default range of a second byte. Some leads narrow it: E0 80 is refused as overlong
        // because 80 is below A0, and ED A0 because it would start a surrogate.
        unsigned char lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF)
            extra = 1;
        else if (c == 0xE0)
            extra = 2, lo = 0xA0;
        else if (c >= 0xE1 && c <= 0xEC)
            extra = 2;
        else if (c == 0xED)
            extra = 2, hi = 0x9F;
        else if (c >= 0xEE && c <= 0xEF)
            extra = 2;
        else if (c == 0xF0)
            extra = 3, lo = 0x90;
        else if (c >= 0xF1 && c <= 0xF3)
            extra = 3;
        else if (c == 0xF4)
            extra = 3, hi = 0x8F;
        else
            return false;
        // Makes sure the continuation bytes exist before they are read. With only E2 82 left, `end
        // - p` and `extra` are both 2, so the character is cut short.
        if (end - p <= extra) return false;
        if (p[1] < lo || p[1] > hi) return false;
        for (int i = 2; i <= extra; ++i) {
            if (p[i] < 0x80 || p[i] > 0xBF) return false;
        }
        p += extra + 1;
    }
    return true;
}

std::size_t incomplete_utf8_tail(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    // A lead byte needs at most three continuation bytes, so a cut character starts within the
    // last three bytes.
    for (std::size_t back = 1; back <= 3 && back <= n; ++back) {
        const unsigned char c = p[n - back];
        if (c >= 0x80 && c <= 0xBF) continue;  // a continuation byte: look further back
        std::size_t need;
        unsigned char lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF)
            need = 2;
        else if (c >= 0xE0 && c <= 0xEF)
            need = 3, lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
        else if (c >= 0xF0 && c <= 0xF4)
            need = 4, lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
        else
            return 0;
        // The character is already complete: E2 82 AC is found at `back` 3 with `need` 3. E2 82
        // alone stops at `back` 2 and returns 2.
        if (back >= need) return 0;
        if (back >= 2 && (p[n - back + 1] < lo || p[n - back + 1] > hi)) return 0;
        return back;
    }
    // Reached for empty input, or when the bytes looked at are all continuation bytes, which no
    // further byte could turn into a cut character.
    return 0;
}

}  // namespace quorvane
