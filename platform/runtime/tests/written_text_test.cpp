// The characters free text refuses are kept where a script or an emoji is written with them, and
// refused where they only hide; a refusal names the character it found.
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "orvo_runtime/text.h"

namespace {

namespace text = orvo_runtime::text;

// ASCII as tag characters (U+E0000 and the ASCII code), each four bytes in UTF-8.
std::string tags(std::string_view ascii) {
  std::string out;
  for (const char c : ascii) {
    const auto point = static_cast<char32_t>(0xE0000 + static_cast<unsigned char>(c));
    out += {static_cast<char>(0xF0 | (point >> 18)), static_cast<char>(0x80 | ((point >> 12) & 0x3F)),
            static_cast<char>(0x80 | ((point >> 6) & 0x3F)), static_cast<char>(0x80 | (point & 0x3F))};
  }
  return out;
}

// A subdivision's flag: the black flag, the subdivision's code in tag letters, the cancel tag.
std::string flag(std::string_view subdivision) { return "\U0001F3F4" + tags(subdivision) + "\U000E007F"; }

TEST(WrittenText, WhatAScriptOrAnEmojiIsWrittenWithIsKeptAndWhatOnlyHidesIsRefused) {
  struct Case {
    const char* what;
    std::string text;
    std::optional<char32_t> refused;
  };
  const Case cases[] = {
      // A zero width space between two letters of a script written without spaces.
      {"Khmer words as a Khmer keyboard types them", "\u1797\u17B6\u179F\u17B6\u200B\u1781\u17D2\u1798\u17C2\u179A",
       std::nullopt},
      {"Thai words", "\u0E20\u0E32\u0E29\u0E32\u200B\u0E44\u0E17\u0E22", std::nullopt},
      {"Myanmar words", "\u1019\u103C\u1014\u103A\u1019\u102C\u200B\u1005\u102C", std::nullopt},
      {"Tibetan words", "\u0F56\u0F7C\u0F51\u200B\u0F61\u0F72\u0F42", std::nullopt},
      {"between two Latin letters", "ab\u200Bcd", U'\u200B'},
      {"after a Khmer word's last letter", "\u1781\u17D2\u1798\u17C2\u179A\u200B", U'\u200B'},
      {"between a Khmer and a Latin letter", "\u1780\u200Ba", U'\u200B'},
      {"between a Thai and a Khmer letter", "\u0E20\u200B\u1780", U'\u200B'},
      // The invisible Khmer vowels are drawn as nothing wherever they are.
      {"Khmer inherent vowel aq", "\u1780\u17B4", U'\u17B4'},
      {"Khmer inherent vowel aa", "\u1780\u17B5\u1781", U'\u17B5'},
      // Tag characters only in a subdivision flag's tag sequence.
      {"England, Scotland and Wales", flag("gbeng") + " " + flag("gbsct") + flag("gbwls"), std::nullopt},
      {"a subdivision with a digit", flag("fr75"), std::nullopt},
      {"a pirate flag (the black flag in a joined sequence)", "\U0001F3F4\u200D\u2620\uFE0F", std::nullopt},
      {"tag letters after a Latin letter", "a" + tags("ab"), U'\U000E0061'},
      {"tag letters after a flag's sequence", flag("gbeng") + tags("a"), U'\U000E0061'},
      {"a flag's tags without the cancel tag", "\U0001F3F4" + tags("gbe"), U'\U000E0067'},
      {"two tags are no subdivision", flag("gb"), U'\U000E0067'},
      {"eight tags are none either", flag("gbengabc"), U'\U000E0067'},
      {"capital tag letters", flag("GBENG"), U'\U000E0047'},
      {"a lone cancel tag", "flag\U000E007F", U'\U000E007F'},
      {"the language tag", "\U000E0001" + tags("en"), U'\U000E0001'},
      // The Mongolian vowel separator and free variation selectors after a Mongolian letter.
      {"Mongolian with the vowel separator", "\u1828\u180E\u1820", std::nullopt},
      {"Mongolian with a free variation selector", "\u182D\u180B\u1820\u180F", std::nullopt},
      {"the vowel separator after a Latin letter", "a\u180Ea", U'\u180E'},
      {"a free variation selector at the start", "\u180C\u1820", U'\u180C'},
      {"a free variation selector after a Mongolian digit", "\u1810\u180D", U'\u180D'},
      // A joiner after a letter of a script that joins; a non-joiner between two of its letters.
      {"a Malayalam chillu at a word's end", "\u0D05\u0D35\u0D28\u0D4D\u200D \u0D35\u0D28\u0D4D\u200D", std::nullopt},
      {"a Devanagari half form", "\u0915\u094D\u200D\u0937", std::nullopt},
      {"an Arabic letter drawn joined", "\u0647\u200D", std::nullopt},
      {"a Persian word", "\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645", std::nullopt},
      {"a joiner between two Latin letters", "\u00E9\u200D\u00E9", U'\u200D'},
      {"a joiner between two Greek letters", "\u03B1\u200D\u03B2", U'\u200D'},
      {"a non-joiner between two Cyrillic letters", "\u0430\u200C\u0431", U'\u200C'},
      {"a joiner between two Han characters", "\u6A21\u200D\u578B", U'\u200D'},
      {"a joiner at the start", "\u200D\u0915", U'\u200D'},
      {"a joiner after a space", "\u0D28 \u200D", U'\u200D'},
      {"a second joiner", "\u0D28\u0D4D\u200D\u200D", U'\u200D'},
      {"a non-joiner before a space", "\u0645\u200C \u062E", U'\u200C'},
      {"a non-joiner between two scripts", "\u0645\u200C\u0915", U'\u200C'},
      // Joiners in emoji sequences, between two emoji.
      {"a woman and a laptop", "\U0001F469\u200D\U0001F4BB", std::nullopt},
      {"a rainbow flag", "\U0001F3F3\uFE0F\u200D\U0001F308", std::nullopt},
      {"a coder with a skin tone", "\U0001F469\U0001F3FD\u200D\U0001F4BB", std::nullopt},
      {"a heart on fire", "\u2764\uFE0F\u200D\U0001F525", std::nullopt},
      {"a head shaking sideways", "\U0001F642\u200D\u2194\uFE0F", std::nullopt},
      {"a joiner after the last emoji", "\U0001F469\u200D", U'\u200D'},
      {"a joiner between an emoji and a letter", "\U0001F469\u200Da", U'\u200D'},
      // What is refused wherever it is; the first one found is named.
      {"a bell", "bell\a", U'\a'},
      {"DEL", "del\x7f", U'\x7f'},
      {"a C1 control", "c1\u0085", U'\u0085'},
      {"a right-to-left override", "evil\u202Etxt.exe", U'\u202E'},
      {"a line separator", "line\u2028sep", U'\u2028'},
      {"a soft hyphen", "soft\u00ADhyphen", U'\u00AD'},
      {"a Hangul filler", "\u3164", U'\u3164'},
      {"a musical format control", "\U0001D173", U'\U0001D173'},
      {"the first of two", "a\u2060b\u200Bc", U'\u2060'},
      {"letters and marks of every script", "Caf\u00E9 \u6A21\u578B \u0928\u092E\u0938\u094D\u0924\u0947 \u2764\uFE0F",
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto refused = text::first_refused_character(c.text);
    EXPECT_EQ(refused, c.refused) << (refused ? text::character_name(*refused) : "nothing refused");
    EXPECT_EQ(text::holds_refused_character(c.text), c.refused.has_value());
  }
}

TEST(WrittenText, ARefusalNamesTheCharacterItFound) {
  const std::pair<char32_t, const char*> names[] = {
      {U'\u200B', "U+200B zero width space"},
      {U'\u200D', "U+200D zero width joiner"},
      {U'\u17B4', "U+17B4 khmer vowel inherent aq"},
      {U'\u180E', "U+180E mongolian vowel separator"},
      {U'\a', "U+0007 control character"},
      {U'\0', "U+0000 control character"},
      {U'\u0085', "U+0085 control character"},
      {U'\u202E', "U+202E right-to-left override"},
      {U'\u2029', "U+2029 paragraph separator"},
      {U'\uFEFF', "U+FEFF zero width no-break space"},
      {U'\U000E0067', "U+E0067 tag latin small letter g"},
      {U'\U000E0041', "U+E0041 tag latin capital letter a"},
      {U'\U000E0037', "U+E0037 tag digit seven"},
      {U'\U000E0021', "U+E0021 tag character"},
      {U'\U000E0001', "U+E0001 language tag"},
      {U'\U000E007F', "U+E007F cancel tag"},
      {U'\U0001D17A', "U+1D17A musical symbol end phrase"},
      {U'A', "U+0041"},
  };
  for (const auto& [c, name] : names) EXPECT_EQ(text::character_name(c), name);
}

}  // namespace
