// tolvi-accuracy: reading the test files, label forms, and the syllable it
// attributes to a position, checked against the engine's own output.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <tolvi/pinyin.h>

#include "bench/accuracy/accuracy.h"
#include "dictionary/reader.h"
#include "tests/dictionary_fixture.h"

namespace tolvi::accuracy {
namespace {

using fixtures::DictionarySpec;
using fixtures::FixtureDictionary;

DictionarySpec Tables() {
  DictionarySpec tables;
  tables.char_lines = {u"了le", u"解jiě", u"结jié", u"递dì", u"交jiāo", u"案àn", u"绿lǜ",
                     u"长cháng", u"大dà", u"认rèn", u"识shí"};
  tables.bi_lines = {u"了结,liǎo,jié#了解,liǎo,jiě", u"长大,zhǎng,dà", u"认识,rèn,shi"};
  tables.tri_lines = {u"递交了,dì,jiāo,le"};
  return tables;
}

TEST(AccuracyLabels, DictionarySyllablesTakeTheLabelForm) {
  const std::pair<const char16_t*, const char*> cases[] = {
      {u"lǜ", "lu:4"}, {u"le", "le5"}, {u"Zhōng", "zhong1"}, {u"nǚ", "nu:3"},
      {u"lü", "lu:5"}, {u"ń", "n2"},   {u"", "5"},            {u"x\u0301", "x?5"},
  };
  for (const auto& [syllable, label] : cases) EXPECT_EQ(LabelForm(syllable), label);
}

TEST(AccuracyCases, RemovesTheMarksAndKeepsThePosition) {
  const std::vector<TestCase> cases =
      ReadTestCases("我\xe2\x96\x81了\xe2\x96\x81解\n\xf0\xa0\x80\x80\xe2\x96\x81长\xe2\x96\x81\n",
                    "liao3\nchang2\n");
  ASSERT_EQ(cases.size(), 2u);
  EXPECT_EQ(cases[0].sentence, u"我了解");
  EXPECT_EQ(cases[0].position, 1u);
  EXPECT_EQ(cases[1].position, 2u);  // after a surrogate pair
  EXPECT_EQ(cases[1].gold, "chang2");
}

TEST(AccuracyCases, RejectsMalformedInput) {
  const std::pair<const char*, const char*> cases[] = {
      {"我了解\n", "x1\n"},                                      // no marks
      {"\xe2\x96\x81了解\xe2\x96\x81\n", "x1\n"},                // two characters marked
      {"\xe2\x96\x81了\xe2\x96\x81\xe2\x96\x81解\xe2\x96\x81\n", "x1\n"},  // two polyphones
      {"\xe2\x96\x81了\xe2\x96\x81\n", "x1\ny2\n"},              // more labels
      {"\xe2\x96\x81了\xe2\x96\x81\n", "\n"},                    // empty label
  };
  for (const auto& [sentences, labels] : cases) {
    EXPECT_THROW(ReadTestCases(sentences, labels), std::runtime_error) << sentences;
  }
}

// The syllable given to each position must be the one ChangeText writes for
// the pair (1, 2), where every syllable is followed by one space.
TEST(AccuracySyllables, AgreeWithTheEnginesReadingsBySyllable) {
  FixtureDictionary dictionary(Tables());
  CharTable table;
  LoadDictionaries(dictionary.path(), table);
  Pinyin pinyin(dictionary.path());
  const std::u16string texts[] = {u"递交了结案", u"了解长大了", u"长绿了结", u"大了长"};
  for (const std::u16string& text : texts) {
    std::u16string expected;
    for (std::size_t i = 0; i < text.size(); ++i) expected += SyllableAt(table, text, i) + u" ";
    std::u16string copy = text;
    std::optional<std::u16string> output = pinyin.ChangeText(copy, 1, 2);
    ASSERT_TRUE(output.has_value());
    // The readings-only layout capitalises the first letter of the text.
    std::u16string lowered = *output;
    if (!lowered.empty() && lowered[0] >= u'A' && lowered[0] <= u'Z') lowered[0] += 32;
    EXPECT_EQ(lowered, expected) << fixtures::Show(text);
  }
}

TEST(AccuracyScore, CountsRightAnswersWithAndWithoutTonesPerCharacter) {
  FixtureDictionary dictionary(Tables());
  CharTable table;
  LoadDictionaries(dictionary.path(), table);
  const std::vector<TestCase> cases = {
      {u"递交了结案", 2, "le5"},   // 递交了 wins over 了结
      {u"了解", 0, "liao3"},
      {u"长大", 0, "chang2"},     // the word gives zhǎng
      {u"绿", 0, "lu:4"},
      {u"了", 0, "le4"},          // letters right, tone wrong
  };
  const Score score = Measure(table, cases);
  EXPECT_EQ(score.total, 5u);
  EXPECT_EQ(score.right, 3u);
  EXPECT_EQ(score.right_toneless, 4u);
  const CharScore& le = score.by_char.at(u'了');
  EXPECT_EQ(le.total, 3u);
  EXPECT_EQ(le.right, 2u);
  EXPECT_EQ(le.given.at("le5 for le4"), 1u);
  EXPECT_EQ(score.by_char.at(u'长').given.at("zhang3 for chang2"), 1u);
}

// 认识 writes 识 light (rèn shi) where the label has shí: a convention
// error. Everything else stays strict: a full-tone answer, other letters, a
// syllable not given by a word, and a character whose own default is light.
TEST(AccuracyScore, CountsLightTonesOfWordsAgainstFullToneLabelsApart) {
  FixtureDictionary dictionary(Tables());
  CharTable table;
  LoadDictionaries(dictionary.path(), table);
  const std::pair<TestCase, bool> cases[] = {
      {{u"认识", 1, "shi2"}, true},
      {{u"认识", 1, "zhi4"}, false},    // other letters
      {{u"认识", 0, "ren2"}, false},    // the word's syllable has a full tone
      {{u"递交了", 2, "le4"}, false},   // 了 is light by default
      {{u"了", 0, "le4"}, false},       // a single character, not a word
  };
  for (const auto& [test, convention] : cases) {
    const Score score = Measure(table, {test});
    EXPECT_EQ(score.right, 0u) << test.gold;
    EXPECT_EQ(score.convention, convention ? 1u : 0u) << test.gold;
    EXPECT_EQ(score.by_char.at(test.sentence[test.position]).convention, score.convention);
  }
}

// The standard-words check passes at or above its threshold and fails
// below it; the differing word is listed.
TEST(AccuracyStandardWords, ExitStatusFollowsTheThreshold) {
  FixtureDictionary dictionary(Tables());
  fixtures::TempFolder folder;
  const std::filesystem::path words = folder.path() / "words.txt";
  fixtures::WriteBytes(words, "认识\trèn shi\n了解\tliǎo jiě\n长大\tzhǎng dà\n了结\tliǎo jie\n");
  const std::pair<const char*, int> cases[] = {{"75", 0}, {"75.1", 1}};
  for (const auto& [minimum, status] : cases) {
    std::ostringstream out, err;
    EXPECT_EQ(RunAccuracy({"--standard-words", dictionary.path().string(), words.string(),
                           "--min", minimum},
                          out, err),
              status)
        << minimum << err.str();
    EXPECT_NE(out.str().find("了结\tliǎo jie\tgiven: liǎo jié\n"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("3 (75.00 %)"), std::string::npos) << out.str();
  }
  std::ostringstream out, err;
  EXPECT_EQ(RunAccuracy({"--standard-words", dictionary.path().string(), words.string(), "--min",
                         "most"},
                        out, err),
            2);
}

}  // namespace
}  // namespace tolvi::accuracy
