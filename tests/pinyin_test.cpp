// The Pinyin class: creation, the stored selector pair, CharNum, and what a
// call leaves in the caller's Text.

#include <tolvi/pinyin.h>

#include <gtest/gtest.h>

#include "convert/annotate.h"
#include "dictionary/char_table.h"
#include "tests/dictionary_fixture.h"
#include "tests/pinyin_access.h"

namespace tolvi {
namespace {

using fixtures::DictionarySpec;
using fixtures::FixtureDictionary;
using fixtures::Show;

// Runs Pinyin on a small dictionary on disk and checks the returned value, the caller's text and
// the instance's state. An instance starts prepared for (0, 0) with a count of 1, and a call with
// a different pair adds one. Tests that count preparations therefore depend on the order of their
// calls, and text is refilled between calls because a call may change it.
const DictionarySpec& Tables() {
  // 中国 is the only two-character word here, so 中国人 splits into that word and a lone 人.
  static const DictionarySpec tables{.char_lines = {u"中zhōng", u"国guó", u"人rén"},
                                   .bi_lines = {u"中国,zhōng,guó"}};
  return tables;
}

TEST(Pinyin, NewInstanceIsPreparedOnceAndReportsCharNum75) {
  FixtureDictionary dictionary(Tables());
  Pinyin pinyin(dictionary.path());
  EXPECT_EQ(pinyin.CharNum(), 75);
  EXPECT_EQ(PinyinTestAccess::Preparations(pinyin), 1u);
  std::u16string text = u"中国";
  EXPECT_TRUE(pinyin.ChangeText(text, 0, 0).has_value());
  EXPECT_EQ(PinyinTestAccess::Preparations(pinyin), 1u);  // (0, 0) is ready already
}

TEST(Pinyin, CharNumStoresOnlyValuesAboveTen) {
  FixtureDictionary dictionary(Tables());
  Pinyin pinyin(dictionary.path());
  // The rows share one instance and run in order: 11 and 32767 are stored, so the final 10 leaves
  // 32767 in place, not 75.
  const struct {
    std::int16_t count;
    std::int16_t expected;
  } cases[] = {{10, 75}, {0, 75}, {-5, 75}, {-32768, 75}, {11, 11}, {32767, 32767}, {10, 32767}};
  for (const auto& c : cases) {
    pinyin.CharNum(c.count);
    EXPECT_EQ(pinyin.CharNum(), c.expected) << c.count;
  }
}

TEST(Pinyin, APairThatNamesNoLayoutReturnsEmptyAndIsStillStored) {
  FixtureDictionary dictionary(Tables());
  Pinyin pinyin(dictionary.path());
  // In each pair the first value is above 1 or the second above 2.
  const std::uint8_t pairs[][2] = {{2, 0}, {0, 3}, {255, 255}, {1, 200}};
  for (const auto& pair : pairs) {
    // Read again each round because a round adds two: the refused pair counts as a preparation
    // although it returns nothing. The first round goes from 1 to 3.
    const std::uint64_t before = PinyinTestAccess::Preparations(pinyin);
    std::u16string text = u"中国";
    EXPECT_FALSE(pinyin.ChangeText(text, pair[0], pair[1]).has_value());
    EXPECT_EQ(text, u"中国");
    EXPECT_EQ(PinyinTestAccess::CurFlag0(pinyin), pair[0]);
    EXPECT_EQ(PinyinTestAccess::CurFlag1(pinyin), pair[1]);
    // Back to (0, 0): the stored pair differs, so the table is prepared again.
    std::u16string again = u"中国";
    EXPECT_TRUE(pinyin.ChangeText(again, 0, 0).has_value());
    EXPECT_EQ(PinyinTestAccess::Preparations(pinyin), before + 2);
  }
}

TEST(Pinyin, TheSamePairTwiceInARowPreparesOnce) {
  FixtureDictionary dictionary(Tables());
  Pinyin pinyin(dictionary.path());
  std::u16string text = u"中国";
  pinyin.ChangeText(text, 1, 2);
  // The call before left two zero units at the end, so without this reset the next input would be
  // longer.
  text = u"中国";
  const auto first = pinyin.ChangeText(text, 1, 2);
  EXPECT_EQ(PinyinTestAccess::Preparations(pinyin), 2u);
  text = u"中国";
  const auto second = pinyin.ChangeText(text, 1, 2);
  EXPECT_EQ(PinyinTestAccess::Preparations(pinyin), 2u);
  EXPECT_EQ(first, second);
}

TEST(Pinyin, TextAfterTheCallDependsOnThePair) {
  FixtureDictionary dictionary(Tables());
  Pinyin pinyin(dictionary.path());
  // Built by count, since a literal of zero units would be taken as an empty string.
  const std::u16string guards(2, u'\0');
  const struct {
    std::uint8_t Flag0;
    std::uint8_t flag1;
    std::u16string passed;
    std::u16string after;
  } cases[] = {
      {0, 0, u"中国", u"中国" + guards},
      {0, 2, u"中国", u"中国" + guards},
      {1, 2, u"人人", u"人人" + guards},
      {1, 0, u"中国人", u"  中   国  人 "},  // the character line before wrapping
      {0, 1, u"中国", u""},
      {1, 1, u"中国", u""},
      {0, 0, u"", guards},
      {1, 0, u"", guards},
      {0, 1, u"", guards},
      {1, 1, u"", guards},
      {0, 2, u"", guards},
      {1, 2, u"", guards},
      {2, 2, u"中国", u"中国"},
  };
  for (const auto& c : cases) {
    std::u16string text = c.passed;
    const auto result = pinyin.ChangeText(text, c.Flag0, c.flag1);
    // The braces turn the flags into int; a std::uint8_t would print as a character.
    EXPECT_EQ(text, c.after) << int{c.Flag0} << "," << int{c.flag1} << " " << Show(c.passed)
                             << " -> " << Show(text);
    // The result is tested before it is dereferenced, since a refused pair such as (2, 2) holds no
    // value.
    if (c.passed.empty() && result) {
      EXPECT_EQ(*result, u"");
    }
  }
}

// Past a million units of annotated text an instance composes that
// layout's outputs; results must not change, and a change of pair must
// not leave them in use for another pair.
TEST(Pinyin, ComposedAnnotatedOutputsGiveTheSameResultsAndFollowThePair) {
  FixtureDictionary dictionary(Tables());
  Pinyin pinyin(dictionary.path());
  const std::u16string sample = u"中国人\r\n人中国. 人国中";
  std::u16string filler;
  while (filler.size() < kComposeAnnotatedAfterUnits) filler += u"中国人 国中\r\n";
  // Looks the table up at each call, so it shows the state after the latest ChangeText.
  const auto composed = [&](std::uint8_t Flag0) {
    return PinyinTestAccess::Table(pinyin).Outputs.Ready(Flag0, 0);
  };
  // The second round starts with (1, 0) already stored by the first round's last call, which gave
  // that pair only the 13-unit sample.
  for (const std::uint8_t Flag0 : {std::uint8_t{0}, std::uint8_t{1}}) {
    const std::uint8_t other = Flag0 == 0 ? 1 : 0;
    std::u16string plain_text = sample;
    const auto plain = pinyin.ChangeText(plain_text, Flag0, 0);
    // Makes sure the reference result came from the plain path; otherwise the later comparison
    // would set composed output against itself.
    ASSERT_FALSE(composed(Flag0));
    std::u16string text = filler;
    pinyin.ChangeText(text, Flag0, 0);
    ASSERT_TRUE(composed(Flag0)) << int{Flag0};
    text = sample;
    EXPECT_EQ(pinyin.ChangeText(text, Flag0, 0), plain) << int{Flag0};
    EXPECT_EQ(text, plain_text) << int{Flag0};
    // The other pair, prepared afresh, starts without composed outputs.
    std::u16string other_text = sample;
    std::u16string fresh_text = sample;
    Pinyin fresh(dictionary.path());
    EXPECT_EQ(pinyin.ChangeText(other_text, other, 0), fresh.ChangeText(fresh_text, other, 0));
    EXPECT_FALSE(composed(other));
    // Changing the pair also drops the outputs composed for the old one.
    EXPECT_FALSE(composed(Flag0));
  }
}

TEST(Pinyin, CreationFailsWhenADictionaryFileIsMissing) {
  FixtureDictionary dictionary(Tables());
  // Removed before construction, so the error must come from the constructor, not from a first
  // conversion.
  std::filesystem::remove(dictionary.path() / "TriChar.lib");
  EXPECT_THROW(Pinyin pinyin(dictionary.path()), DictionaryError);
}

TEST(Pinyin, AMovedInstanceKeepsItsState) {
  FixtureDictionary dictionary(Tables());
  Pinyin first(dictionary.path());
  first.CharNum(20);
  Pinyin second(std::move(first));
  EXPECT_EQ(second.CharNum(), 20);
  std::u16string text = u"中国";
  // The two syllables of the word are joined and one space follows: zhōng + guó + space.
  EXPECT_EQ(second.ChangeText(text, 0, 2), u"zhōngguó ");
}

}  // namespace
}  // namespace tolvi
