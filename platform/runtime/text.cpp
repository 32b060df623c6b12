#include "orvo_runtime/text.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>

namespace orvo_runtime::text {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// One code point at the start of the text and its length in bytes; a byte that does not begin a
// well-formed sequence counts as one code point U+FFFD.
std::pair<char32_t, std::size_t> decode_front(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  const std::size_t length = lead < 0x80            ? 1
                             : (lead >> 5) == 0x6   ? 2
                             : (lead >> 4) == 0xE   ? 3
                             : (lead >> 3) == 0x1E  ? 4
                                                    : 0;
  if (length == 0 || length > text.size()) return {0xFFFD, 1};
  char32_t point = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return {0xFFFD, 1};
    point = (point << 6) | (byte(i) & 0x3F);
  }
  return {point, length};
}

// How many continuation bytes a lead byte wants and the range its first continuation must fall in
// (which rules out overlong forms, surrogates and values past U+10FFFF); none for a byte that
// cannot begin a sequence.
struct Lead {
  std::size_t continuations = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
};

bool lead_of(unsigned char b, Lead& lead) {
  if (b >= 0xC2 && b <= 0xDF) lead = {1, 0x80, 0xBF};
  else if (b == 0xE0) lead = {2, 0xA0, 0xBF};
  else if (b == 0xED) lead = {2, 0x80, 0x9F};
  else if (b >= 0xE1 && b <= 0xEF) lead = {2, 0x80, 0xBF};
  else if (b == 0xF0) lead = {3, 0x90, 0xBF};
  else if (b >= 0xF1 && b <= 0xF3) lead = {3, 0x80, 0xBF};
  else if (b == 0xF4) lead = {3, 0x80, 0x8F};
  else return false;
  return true;
}

}  // namespace

std::string decode_utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    Lead lead;
    if (!lead_of(b, lead)) {
      out.append(kReplacement);
      ++i;
      continue;
    }
    std::size_t next = i + 1;
    std::size_t taken = 0;
    while (taken < lead.continuations && next < bytes.size()) {
      const auto c = static_cast<unsigned char>(bytes[next]);
      const unsigned char low = taken == 0 ? lead.low : 0x80;
      const unsigned char high = taken == 0 ? lead.high : 0xBF;
      if (c < low || c > high) break;
      ++next;
      ++taken;
    }
    if (taken == lead.continuations) {
      out.append(bytes.substr(i, next - i));
    } else {
      out.append(kReplacement);  // the maximal invalid subpart becomes one replacement
    }
    i = next;
  }
  return out;
}

bool is_unicode_whitespace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string drop_control_characters(std::string_view text, ControlFilter filter) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const auto [point, length] = decode_front(text);
    const bool kept_layout = filter == ControlFilter::KeepTabAndLineFeed && (point == U'\t' || point == U'\n');
    if (!is_control_character(point) || kept_layout) out.append(text.substr(0, length));
    text.remove_prefix(length);
  }
  return out;
}

std::string_view first_characters(std::string_view text, std::size_t count) {
  std::size_t end = 0;
  for (std::size_t taken = 0; taken < count && end < text.size(); ++taken) {
    end += decode_front(text.substr(end)).second;
  }
  return text.substr(0, end);
}

std::string_view trim_ascii_whitespace(std::string_view text) {
  constexpr std::string_view kBlank = " \t\r\n\f\v";
  const auto first = text.find_first_not_of(kBlank);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlank) - first + 1);
}

std::string_view trim_unicode_whitespace(std::string_view text) {
  while (!text.empty()) {
    const auto [point, length] = decode_front(text);
    if (!is_unicode_whitespace(point)) break;
    text.remove_prefix(length);
  }
  while (!text.empty()) {
    std::size_t start = text.size() - 1;
    while (start > 0 && text.size() - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    const auto [point, length] = decode_front(text.substr(start));
    if (start + length != text.size() || !is_unicode_whitespace(point)) break;
    text.remove_suffix(length);
  }
  return text;
}

std::string clean_error_output(std::string_view bytes, std::size_t limit) {
  const std::string kept = drop_control_characters(decode_utf8_lossy(bytes), ControlFilter::KeepTabAndLineFeed);
  return std::string(trim_unicode_whitespace(first_characters(kept, limit)));
}

std::string command_detail_text(std::string_view bytes, std::string_view fallback, std::size_t limit) {
  const std::string decoded = decode_utf8_lossy(bytes);
  const std::string_view trimmed = trim_unicode_whitespace(decoded);
  if (trimmed.empty()) return std::string(fallback);
  return std::string(first_characters(drop_control_characters(trimmed, ControlFilter::DropAll), limit));
}

bool is_valid_utf8(std::string_view bytes) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const auto continuation = [&](std::size_t i) { return i < bytes.size() && (byte(i) & 0xC0) == 0x80; };
  std::size_t i = 0;
  while (i < bytes.size()) {
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    if (lead < 0x80) {
      length = 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = continuation(i + 1) ? 2 : 0;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      const bool overlong = lead == 0xE0 && i + 1 < bytes.size() && byte(i + 1) < 0xA0;
      const bool surrogate = lead == 0xED && i + 1 < bytes.size() && byte(i + 1) >= 0xA0;
      length = continuation(i + 1) && continuation(i + 2) && !overlong && !surrogate ? 3 : 0;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      const bool overlong = lead == 0xF0 && i + 1 < bytes.size() && byte(i + 1) < 0x90;
      const bool too_high = lead == 0xF4 && i + 1 < bytes.size() && byte(i + 1) >= 0x90;
      length = continuation(i + 1) && continuation(i + 2) && continuation(i + 3) && !overlong && !too_high ? 4 : 0;
    }
    if (length == 0) return false;
    i += length;
  }
  return true;
}

namespace {

// Where a character that free text refuses is kept all the same, because a script or an emoji is
// written with it there.
enum class KeptWhere : std::uint8_t {
  Nowhere,
  BetweenUnspacedLetters,  // the zero width space, where a word of Khmer or Thai ends
  AfterJoiningLetter,      // the joiner: a letter's joined form, or two emoji drawn as one
  BetweenJoiningLetters,   // the non-joiner, keeping two letters of one word apart
  AfterMongolianLetter,    // the vowel separator and the free variation selectors
};

struct Refused {
  char32_t first;
  char32_t last;
  std::string_view name;
  KeptWhere kept = KeptWhere::Nowhere;
};

// Every character free text refuses (Unicode 15.1's format characters, the characters drawn as
// nothing, the controls and the line and paragraph separators), in code point order, with the name
// a refusal gives it. The tag characters are kept only inside a flag's tag sequence, which the
// scan below passes over whole.
constexpr Refused kRefused[] = {
    {0x0000, 0x001F, "control character"},
    {0x007F, 0x009F, "control character"},
    {0x00AD, 0x00AD, "soft hyphen"},
    {0x034F, 0x034F, "combining grapheme joiner"},
    {0x0600, 0x0600, "arabic number sign"},
    {0x0601, 0x0601, "arabic sign sanah"},
    {0x0602, 0x0602, "arabic footnote marker"},
    {0x0603, 0x0603, "arabic sign safha"},
    {0x0604, 0x0604, "arabic sign samvat"},
    {0x0605, 0x0605, "arabic number mark above"},
    {0x061C, 0x061C, "arabic letter mark"},
    {0x06DD, 0x06DD, "arabic end of ayah"},
    {0x070F, 0x070F, "syriac abbreviation mark"},
    {0x0890, 0x0890, "arabic pound mark above"},
    {0x0891, 0x0891, "arabic piastre mark above"},
    {0x08E2, 0x08E2, "arabic disputed end of ayah"},
    {0x115F, 0x115F, "hangul choseong filler"},
    {0x1160, 0x1160, "hangul jungseong filler"},
    {0x17B4, 0x17B4, "khmer vowel inherent aq"},
    {0x17B5, 0x17B5, "khmer vowel inherent aa"},
    {0x180B, 0x180B, "mongolian free variation selector one", KeptWhere::AfterMongolianLetter},
    {0x180C, 0x180C, "mongolian free variation selector two", KeptWhere::AfterMongolianLetter},
    {0x180D, 0x180D, "mongolian free variation selector three", KeptWhere::AfterMongolianLetter},
    {0x180E, 0x180E, "mongolian vowel separator", KeptWhere::AfterMongolianLetter},
    {0x180F, 0x180F, "mongolian free variation selector four", KeptWhere::AfterMongolianLetter},
    {0x200B, 0x200B, "zero width space", KeptWhere::BetweenUnspacedLetters},
    {0x200C, 0x200C, "zero width non-joiner", KeptWhere::BetweenJoiningLetters},
    {0x200D, 0x200D, "zero width joiner", KeptWhere::AfterJoiningLetter},
    {0x200E, 0x200E, "left-to-right mark"},
    {0x200F, 0x200F, "right-to-left mark"},
    {0x2028, 0x2028, "line separator"},
    {0x2029, 0x2029, "paragraph separator"},
    {0x202A, 0x202A, "left-to-right embedding"},
    {0x202B, 0x202B, "right-to-left embedding"},
    {0x202C, 0x202C, "pop directional formatting"},
    {0x202D, 0x202D, "left-to-right override"},
    {0x202E, 0x202E, "right-to-left override"},
    {0x2060, 0x2060, "word joiner"},
    {0x2061, 0x2061, "function application"},
    {0x2062, 0x2062, "invisible times"},
    {0x2063, 0x2063, "invisible separator"},
    {0x2064, 0x2064, "invisible plus"},
    {0x2066, 0x2066, "left-to-right isolate"},
    {0x2067, 0x2067, "right-to-left isolate"},
    {0x2068, 0x2068, "first strong isolate"},
    {0x2069, 0x2069, "pop directional isolate"},
    {0x206A, 0x206A, "inhibit symmetric swapping"},
    {0x206B, 0x206B, "activate symmetric swapping"},
    {0x206C, 0x206C, "inhibit arabic form shaping"},
    {0x206D, 0x206D, "activate arabic form shaping"},
    {0x206E, 0x206E, "national digit shapes"},
    {0x206F, 0x206F, "nominal digit shapes"},
    {0x2800, 0x2800, "braille pattern blank"},
    {0x3164, 0x3164, "hangul filler"},
    {0xFEFF, 0xFEFF, "zero width no-break space"},
    {0xFFA0, 0xFFA0, "halfwidth hangul filler"},
    {0xFFF9, 0xFFF9, "interlinear annotation anchor"},
    {0xFFFA, 0xFFFA, "interlinear annotation separator"},
    {0xFFFB, 0xFFFB, "interlinear annotation terminator"},
    {0x110BD, 0x110BD, "kaithi number sign"},
    {0x110CD, 0x110CD, "kaithi number sign above"},
    {0x13430, 0x1343F, "egyptian hieroglyph format control"},
    {0x1BCA0, 0x1BCA0, "shorthand format letter overlap"},
    {0x1BCA1, 0x1BCA1, "shorthand format continuing overlap"},
    {0x1BCA2, 0x1BCA2, "shorthand format down step"},
    {0x1BCA3, 0x1BCA3, "shorthand format up step"},
    {0x1D173, 0x1D173, "musical symbol begin beam"},
    {0x1D174, 0x1D174, "musical symbol end beam"},
    {0x1D175, 0x1D175, "musical symbol begin tie"},
    {0x1D176, 0x1D176, "musical symbol end tie"},
    {0x1D177, 0x1D177, "musical symbol begin slur"},
    {0x1D178, 0x1D178, "musical symbol end slur"},
    {0x1D179, 0x1D179, "musical symbol begin phrase"},
    {0x1D17A, 0x1D17A, "musical symbol end phrase"},
    {0xE0000, 0xE0000, "tag character"},
    {0xE0001, 0xE0001, "language tag"},
    {0xE0002, 0xE007E, "tag character"},  // named one by one in character_name
    {0xE007F, 0xE007F, "cancel tag"},
};

template <std::size_t N>
constexpr bool in_order(const Refused (&table)[N]) {
  for (std::size_t i = 0; i < N; ++i) {
    if (table[i].first > table[i].last || (i > 0 && table[i - 1].last >= table[i].first)) return false;
  }
  return true;
}
static_assert(in_order(kRefused), "the refused characters are looked up by halving: keep them in order");

const Refused* refused_entry(char32_t c) {
  if (c >= 0x20 && c < 0x7F) return nullptr;
  const auto* entry = std::partition_point(std::begin(kRefused), std::end(kRefused),
                                           [c](const Refused& r) { return r.last < c; });
  return entry != std::end(kRefused) && entry->first <= c ? entry : nullptr;
}

struct ScriptRange {
  char32_t first;
  char32_t last;
  std::string_view script;
};

// Scripts written without spaces between words: a zero width space between two of their letters
// is where one word ends and the next begins, as their keyboards type it, for lines to break there.
constexpr ScriptRange kUnspacedScripts[] = {
    {0x0E00, 0x0E7F, "Thai"},        {0x0E80, 0x0EFF, "Lao"},          {0x0F00, 0x0FFF, "Tibetan"},
    {0x1000, 0x109F, "Myanmar"},     {0x1780, 0x17FF, "Khmer"},        {0x1950, 0x197F, "Tai Le"},
    {0x1980, 0x19DF, "New Tai Lue"}, {0x19E0, 0x19FF, "Khmer"},        {0x1A00, 0x1A1F, "Buginese"},
    {0x1A20, 0x1AAF, "Tai Tham"},    {0x1B00, 0x1B7F, "Balinese"},     {0xA980, 0xA9DF, "Javanese"},
    {0xA9E0, 0xA9FF, "Myanmar"},     {0xAA60, 0xAA7F, "Myanmar"},      {0xAA80, 0xAADF, "Tai Viet"},
};

// Scripts whose letters join or form conjuncts: a joiner after one of their letters gives it its
// joined form (an Arabic letter drawn joined at a word's end, a Malayalam chillu, a half form), and
// a non-joiner between two keeps them apart within a word (Persian, Hindi).
constexpr ScriptRange kJoiningScripts[] = {
    {0x0600, 0x06FF, "Arabic"},      {0x0700, 0x074F, "Syriac"},       {0x0750, 0x077F, "Arabic"},
    {0x07C0, 0x07FF, "NKo"},         {0x0840, 0x085F, "Mandaic"},      {0x0860, 0x086F, "Syriac"},
    {0x0870, 0x08FF, "Arabic"},      {0x0900, 0x097F, "Devanagari"},   {0x0980, 0x09FF, "Bengali"},
    {0x0A00, 0x0A7F, "Gurmukhi"},    {0x0A80, 0x0AFF, "Gujarati"},     {0x0B00, 0x0B7F, "Oriya"},
    {0x0B80, 0x0BFF, "Tamil"},       {0x0C00, 0x0C7F, "Telugu"},       {0x0C80, 0x0CFF, "Kannada"},
    {0x0D00, 0x0D7F, "Malayalam"},   {0x0D80, 0x0DFF, "Sinhala"},      {0x1800, 0x18AF, "Mongolian"},
    {0xA840, 0xA87F, "Phags-pa"},    {0x10AC0, 0x10AFF, "Manichaean"}, {0x10D00, 0x10D3F, "Hanifi Rohingya"},
    {0x10F30, 0x10F6F, "Sogdian"},   {0x1E900, 0x1E95F, "Adlam"},
};

// Where emoji are, and the presentation selector and skin tones that may end one: a joiner between
// two emoji draws them as one (a woman and a laptop, a rainbow flag, a head shaking sideways).
constexpr ScriptRange kEmoji[] = {
    {0x2190, 0x21FF, "emoji"}, {0x2300, 0x23FF, "emoji"}, {0x2600, 0x27BF, "emoji"}, {0x2B00, 0x2BFF, "emoji"},
    {0xFE0F, 0xFE0F, "emoji"}, {0x1F000, 0x1FAFF, "emoji"},
};

template <std::size_t N>
std::string_view script_of(const ScriptRange (&table)[N], char32_t c) {
  for (const auto& range : table) {
    if (c >= range.first && c <= range.last) return range.script;
  }
  return {};
}

template <std::size_t N>
bool same_script(const ScriptRange (&table)[N], char32_t a, char32_t b) {
  const std::string_view script = script_of(table, a);
  return !script.empty() && script == script_of(table, b);
}

// The Mongolian letters (with those of Todo, Sibe and Manchu), whose form the vowel separator and
// the free variation selectors after them choose.
constexpr bool is_mongolian_letter(char32_t c) { return c >= 0x1820 && c <= 0x18AA; }

bool kept_where_it_stands(KeptWhere kept, char32_t before, char32_t after) {
  switch (kept) {
    case KeptWhere::Nowhere:
      return false;
    case KeptWhere::BetweenUnspacedLetters:
      return same_script(kUnspacedScripts, before, after);
    case KeptWhere::AfterJoiningLetter:
      return !script_of(kJoiningScripts, before).empty() ||
             (!script_of(kEmoji, before).empty() && !script_of(kEmoji, after).empty());
    case KeptWhere::BetweenJoiningLetters:
      return same_script(kJoiningScripts, before, after);
    case KeptWhere::AfterMongolianLetter:
      return is_mongolian_letter(before);
  }
  return false;
}

constexpr char32_t kBlackFlag = 0x1F3F4;
constexpr char32_t kCancelTag = 0xE007F;

// The length in bytes of the tag sequence that follows a black flag and makes it a subdivision's
// flag (England is gbeng, Scotland gbsct, Wales gbwls): three to seven tag letters or digits, then
// the cancel tag. None (0) when the text does not go on with one.
std::size_t flag_tags_length(std::string_view text) {
  std::size_t length = 0;
  std::size_t tags = 0;
  while (length < text.size()) {
    const auto [point, size] = decode_front(text.substr(length));
    length += size;
    if (point == kCancelTag) return tags >= 3 && tags <= 7 ? length : 0;
    const bool tag_letter_or_digit = (point >= 0xE0030 && point <= 0xE0039) || (point >= 0xE0061 && point <= 0xE007A);
    if (!tag_letter_or_digit || ++tags > 7) return 0;
  }
  return 0;
}

// The tag characters mirror ASCII; their names say which letter or digit they stand for.
std::string tag_name(char32_t c) {
  constexpr std::string_view kDigits[] = {"zero", "one", "two", "three", "four",
                                          "five", "six", "seven", "eight", "nine"};
  const char ascii = static_cast<char>(c - 0xE0000);
  if (ascii >= 'A' && ascii <= 'Z') {
    return std::string("tag latin capital letter ") + static_cast<char>(ascii - 'A' + 'a');
  }
  if (ascii >= 'a' && ascii <= 'z') return std::string("tag latin small letter ") + ascii;
  if (ascii >= '0' && ascii <= '9') return "tag digit " + std::string(kDigits[ascii - '0']);
  if (ascii == ' ') return "tag space";
  return "tag character";
}

}  // namespace

std::optional<char32_t> first_refused_character(std::string_view text) {
  char32_t before = 0;
  while (!text.empty()) {
    const auto [point, length] = decode_front(text);
    text.remove_prefix(length);
    if (point == kBlackFlag) {
      text.remove_prefix(flag_tags_length(text));
    } else if (const Refused* refused = refused_entry(point)) {
      const char32_t after = text.empty() ? 0 : decode_front(text).first;
      if (!kept_where_it_stands(refused->kept, before, after)) return point;
    }
    before = point;
  }
  return std::nullopt;
}

bool holds_refused_character(std::string_view text) { return first_refused_character(text).has_value(); }

std::string character_name(char32_t c) {
  constexpr std::string_view kHex = "0123456789ABCDEF";
  std::string digits;
  for (char32_t rest = c; rest != 0 || digits.size() < 4; rest >>= 4) digits.insert(digits.begin(), kHex[rest & 0xF]);
  std::string name = "U+" + digits;
  if (c >= 0xE0020 && c <= 0xE007E) return name + " " + tag_name(c);
  if (const Refused* refused = refused_entry(c)) name += " " + std::string(refused->name);
  return name;
}

std::optional<std::string> written_name_refusal(std::string_view what, std::string_view text) {
  if (!is_valid_utf8(text)) return std::string(what) + " is not UTF-8 text";
  if (const auto refused = first_refused_character(text)) {
    return std::string(what) + " must not hold " + character_name(*refused);
  }
  return std::nullopt;
}

}  // namespace orvo_runtime::text
