#pragma once
// Text helpers for what other programs print: their output is bytes, not necessarily UTF-8, and
// may hold terminal control sequences or run on for pages. These turn it into text that is safe and
// short enough to show. Lengths count characters (code points), never bytes, so a cut never splits
// a character.
#include <cstddef>
#include <optional>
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

// What no one-line free text a person means holds where it stands, because it is not seen or
// breaks the line: the control characters; the format characters (the bidirectional controls, the
// zero-width characters, the soft hyphen, the invisible operators, the tag characters), which make a
// text read otherwise than it is stored or hide in it; the characters drawn as nothing (the Hangul
// fillers, the braille blank, the combining grapheme joiner, the invisible Khmer vowels); and the
// line and paragraph separators. Two names that differ only by one of them look the same, and such
// text reaches files, logs and other programs.
//
// A few of them are how some scripts and emoji are written, and are kept where they are so used:
// - the zero width space between two letters of a script written without spaces between words
//   (Khmer, Thai, Lao, Myanmar, Tibetan, Javanese, Balinese…), where it marks where a word ends;
// - the zero width joiner after a letter of a script whose letters join (Arabic, Syriac, the Indic
//   scripts, Mongolian…), where it gives the letter its joined form (a Malayalam chillu at a word's
//   end), or between two emoji of a sequence drawn as one; the non-joiner between two letters of
//   one such script, where it keeps them apart (a Persian word);
// - the Mongolian vowel separator and free variation selectors after a Mongolian letter, whose form
//   they choose;
// - tag characters inside the tag sequence of a subdivision flag (England, Scotland, Wales): the
//   black flag, three to seven tag letters or digits, the cancel tag.
// The first character the text holds and must not hold where it stands, or none. Bytes that are
// not UTF-8 are looked at one by one (a lone C0 byte or DEL is still a control character).
// The variation selectors stay: they choose how the character before them is drawn (an emoji's
// colour form), never add one unseen.
std::optional<char32_t> first_refused_character(std::string_view text);
bool holds_refused_character(std::string_view text);

// A character as a refusal names it: its code point and, for the characters free text refuses,
// its Unicode name in lower case ("U+200B zero width space", "U+0007 control character").
std::string character_name(char32_t c);

// Why a name a person gives cannot be kept as written, or none: text that is not UTF-8, or a
// character that is not seen where it stands, named. `what` is the field as the sentence calls it
// ("the display name"): "the display name must not hold U+200D zero width joiner". Every form
// where a person names something asks this one check, so a name one form keeps no other refuses.
std::optional<std::string> written_name_refusal(std::string_view what, std::string_view text);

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
