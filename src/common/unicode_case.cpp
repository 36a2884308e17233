/*
 * Lower-cases UTF-8 by converting it to ICU's UTF-16 string, mapping it there and converting back,
 * so the result may differ in byte length from the input.
 */
#include "common/unicode_case.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace quorvane {

std::string unicode_lower(std::string_view text) {
    auto unicode = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    unicode.toLower(icu::Locale::getRoot());
    std::string out;
    unicode.toUTF8String(out);
    return out;
}

}  // namespace quorvane
