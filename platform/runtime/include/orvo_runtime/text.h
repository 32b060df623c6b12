#pragma once
// Text helpers for what other programs print: their output is bytes, not necessarily UTF-8, and
// may hold terminal control sequences or run on for pages. These turn it into text that is safe and
// short enough to show. Lengths count characters (code points), never bytes, so a cut never splits
// a character.
#include <cstddef>
#include <string>
#include <string_view>

namespace orvo_runtime::text {

// The bytes as UTF-8, with every invalid sequence replaced by U+FFFD (one replacement for each
// maximal invalid subpart, as the Unicode standard recommends).
std::string decode_utf8_lossy(std::string_view bytes);

// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// U+0000..U+001F and U+007F..U+009F.
constexpr bool is_control_character(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

// Unicode's format characters (general category Cf, Unicode 15.1): the bidirectional controls
// (U+061C, U+200E, U+200F, U+202A..U+202E, U+2066..U+2069), the zero-width characters (U+200B..U+200D,
// U+2060, U+FEFF), the soft hyphen, the invisible operators, the tag characters (the whole block
// U+E0000..U+E007F) and the script-specific marks. None of them is drawn as itself.
constexpr bool is_format_character(char32_t c) {
  return c == 0x00AD || (c >= 0x0600 && c <= 0x0605) || c == 0x061C || c == 0x06DD || c == 0x070F ||
         c == 0x0890 || c == 0x0891 || c == 0x08E2 || c == 0x180E || (c >= 0x200B && c <= 0x200F) ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x2064) || (c >= 0x2066 && c <= 0x206F) ||
         c == 0xFEFF || (c >= 0xFFF9 && c <= 0xFFFB) || c == 0x110BD || c == 0x110CD ||
         (c >= 0x13430 && c <= 0x1343F) || (c >= 0x1BCA0 && c <= 0x1BCA3) || (c >= 0x1D173 && c <= 0x1D17A) ||
         (c >= 0xE0000 && c <= 0xE007F);
}

// Characters of other categories that are drawn as nothing: the Hangul fillers (U+115F, U+1160,
// U+3164, U+FFA0), the braille blank (U+2800) and the combining grapheme joiner (U+034F).
constexpr bool is_filler_character(char32_t c) {
  return c == 0x115F || c == 0x1160 || c == 0x3164 || c == 0xFFA0 || c == 0x2800 || c == 0x034F;
}

// What no one-line free text a person means holds: the control characters above; the format
// characters, which make a text read otherwise than it is stored or hide in it unseen, and the
// fillers, which are not seen either (two names that differ only by them look the same); and the
// line and paragraph separators (U+2028, U+2029), which break a value across lines. Such text
// reaches files, logs and other programs. The variation selectors stay: they choose how the
// character before them is drawn (an emoji's colour form), never add one unseen.
constexpr bool is_refused_in_free_text(char32_t c) {
  return is_control_character(c) || is_format_character(c) || is_filler_character(c) || c == 0x2028 || c == 0x2029;
}
// Whether the text holds one of them (bytes that are not UTF-8 are looked at one by one). The
// zero-width joiner and non-joiner are the exception where they join two characters outside ASCII,
// as emoji sequences and the words of several scripts need.
bool holds_refused_character(std::string_view text);

// Unicode's White_Space property.
bool is_unicode_whitespace(char32_t c);

enum class ControlFilter {
  DropAll,                // every control character goes
  KeepTabAndLineFeed,     // tab and line feed stay, so multi-line messages keep their shape
};

// The valid UTF-8 text without its control characters.
std::string drop_control_characters(std::string_view text, ControlFilter filter);

// The first `count` characters of valid UTF-8 text (all of it when it is shorter).
std::string_view first_characters(std::string_view text, std::size_t count);

// The text without leading and trailing Unicode white space. Invalid UTF-8 is kept as it is.
std::string_view trim_unicode_whitespace(std::string_view text);

// The text without leading and trailing ASCII white space (space, tab, CR, LF, FF, VT).
std::string_view trim_ascii_whitespace(std::string_view text);

// A program's standard error as a message: decoded (invalid UTF-8 replaced), control characters
// other than tab and line feed dropped, the first `limit` characters kept, white space trimmed.
inline constexpr std::size_t kErrorTextLimit = 512;
std::string clean_error_output(std::string_view bytes, std::size_t limit = kErrorTextLimit);

// A program's standard error as the detail of a failure sentence: decoded (invalid UTF-8 replaced)
// and trimmed; the fallback when nothing is left, else its first `limit` characters that are not
// control characters (every control character is dropped and does not count).
std::string command_detail_text(std::string_view bytes, std::string_view fallback, std::size_t limit = kErrorTextLimit);

}  // namespace orvo_runtime::text
