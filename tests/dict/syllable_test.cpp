// Which syllables the dictionary accepts.

#include <gtest/gtest.h>

#include "tools/dict/syllable.h"

namespace tolvi::dict {
namespace {

TEST(Syllable, AcceptsToneMarkedLowercaseSyllables) {
  // An empty fault means accepted. The list includes syllables without a tone mark (le, lüe, yo)
  // and ones without a usual vowel (ḿ, ń, hm, hng).
  const char16_t* const valid[] = {
      u"zhōng", u"guó", u"le", u"lǜ", u"nüè", u"lüe", u"ér", u"ǎi", u"xiǎo", u"guì", u"liù",
      u"duō", u"shuāng", u"ḿ", u"ń", u"ňg", u"hm", u"hng", u"ê", u"ế", u"yo", u"diǎ",
  };
  for (const char16_t* syllable : valid) {
    EXPECT_EQ(SyllableFault(syllable), "") << testing::PrintToString(std::u16string(syllable));
  }
}

TEST(Syllable, RejectsWhatIsNotDictionaryPinyin) {
  struct Case {
    const char16_t* syllable;
    const char* fault;
  };
  // Texts are compared exactly, so each row also fixes which fault is named. The mark belongs on a
  // in hao, on o in guo and on u in liu. The last letter of "zhōnɡ" only looks like g. gwó has
  // valid letters and one mark, so only the syllable itself can be refused.
  const Case cases[] = {
      {u"", "empty syllable"},
      {u"Zhōng", "upper-case letter"},
      {u"lv", "ü must be written as ü"},
      {u"lu:", "ü must be written as ü"},
      {u"zhong1", "character that is not a Pinyin letter"},
      {u"haǒ", "tone mark on the wrong letter"},
      {u"gúo", "tone mark on the wrong letter"},
      {u"lìu", "tone mark on the wrong letter"},
      {u"guóó", "more than one tone mark"},
      {u"m\u0300", "combining mark (use precomposed letters)"},
      {u"zhōnɡ", "character that is not a Pinyin letter"},
      {u"gwó", "not a Mandarin syllable"},
      {u"bī ", "character that is not a Pinyin letter"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SyllableFault(c.syllable), c.fault)
        << testing::PrintToString(std::u16string(c.syllable));
  }
}

TEST(Syllable, FieldFaultNamesForbiddenSeparators) {
  EXPECT_EQ(FieldFault(u"guó"), "");
  EXPECT_EQ(FieldFault(u"guó "), "a space in 'guó '");
  EXPECT_EQ(FieldFault(u"g#uó"), "'#' in 'g#uó'");
  // A tab can't be seen in the quoted field, so the message also gives its code point.
  EXPECT_EQ(FieldFault(u"gu\tó"), "control character U+0009 in 'gu\tó'");
}

}  // namespace
}  // namespace tolvi::dict
