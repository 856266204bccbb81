// tolvi-dict build: what goes into the four files, in which order and byte
// layout, and what is skipped with which reason.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <tolvi/pinyin.h>

#include "tests/dictionary_fixture.h"
#include "tools/dict/dict_tool.h"

namespace tolvi::dict {
namespace {

using fixtures::FixtureDictionary;
using fixtures::JoinCrLf;
using fixtures::TempFolder;
using fixtures::Utf16LeBytes;

// One entry of each length, so that no file is empty.
const char kBaseWords[] = "中国\tzhōng guó\n中华人\tzhōng huá rén\n中华民族\tzhōng huá mín zú\n";

BuiltDictionary Build(const std::string& chars, const std::string& words) {
  return BuildDictionary({SourceText{"chars.txt", chars}},
                         {SourceText{"words.txt", std::string(kBaseWords) + words}});
}

// The source lists 国 first, but 中 (U+4E2D) sorts before 国 (U+56FD). Of the two readings given for
// 中 only the first reaches the file.
TEST(DictBuild, WritesUtf16LeLinesInCodeOrderWithCrLfAndNoFinalBreak) {
  const BuiltDictionary built = Build("国\tguó\n中\tzhōng,zhòng\n", "");
  EXPECT_EQ(built.files[0], Utf16LeBytes(u"中zhōng\r\n国guó"));
  EXPECT_EQ(built.files[1], Utf16LeBytes(u"中国,zhōng,guó"));
  EXPECT_EQ(built.files[2], Utf16LeBytes(u"中华人,zhōng,huá,rén"));
  EXPECT_EQ(built.files[3], Utf16LeBytes(u"中华民族,zhōng,huá,mín,zú"));
  EXPECT_EQ(built.characters, 2u);
  // Words are counted by length, in the order two, three and four characters.
  EXPECT_EQ(built.words, (std::array<std::size_t, 3>{1, 1, 1}));
  EXPECT_TRUE(built.skipped.empty());
}

TEST(DictBuild, KeepsWordsOfALineInPriorityOrderAndTheFirstOfDuplicates) {
  const BuiltDictionary built = BuildDictionary(
      {SourceText{"chars.txt", "中\tzhōng\n"}},
      {SourceText{"first.txt", std::string(kBaseWords) + "中文\tzhōng wén\n"},
       SourceText{"second.txt", "中间\tzhōng jiān\n中国\tzhòng guó\n国家\tguó jiā\n"}});
  // Words with the same first character share a line, joined by '#' in the order of the source
  // files and of the lines within them; 国家 begins with another character and so opens a new line.
  EXPECT_EQ(built.files[1],
            Utf16LeBytes(JoinCrLf({u"中国,zhōng,guó#中文,zhōng,wén#中间,zhōng,jiān",
                                   u"国家,guó,jiā"})));
  ASSERT_EQ(built.skipped.size(), 1u);
  EXPECT_EQ(FormatProblem(built.skipped[0]), "second.txt:2: duplicate of first.txt:1");
}

TEST(DictBuild, TakesTheFirstValidReadingOfACharacterAndReportsTheOthers) {
  // The first line tries its readings from the left: liao3 is rejected and reported, le is taken,
  // and the valid liǎo after it causes no report. The second line is skipped whole as a duplicate,
  // which gives two records.
  const BuiltDictionary built = Build("了\tliao3,le,liǎo\n了\tliǎo\n", "");
  EXPECT_EQ(built.files[0], Utf16LeBytes(u"了le"));
  ASSERT_EQ(built.skipped.size(), 2u);
  EXPECT_EQ(built.skipped[0].line, 1u);
  EXPECT_NE(built.skipped[0].fault.find("'liao3' is not valid toned Pinyin"), std::string::npos);
  EXPECT_EQ(FormatProblem(built.skipped[1]), "chars.txt:2: duplicate of chars.txt:1");
}

TEST(DictBuild, SkipsEveryKindOfBadEntryWithItsLineAndReason) {
  struct Case {
    const char* line;
    const char* fault;  // a part of the reported reason
  };
  // Several rows reuse 中国, already present in the base words, yet expect the fault of the entry
  // and not a duplicate, so an entry must be validated before it is compared with earlier ones.
  const Case cases[] = {
      {"中国\tzhōng", "1 syllable for 2 characters"},
      {"中国\tzhōng guó rén", "3 syllables for 2 characters"},
      {"中\U00020000\tzhōng guó", "outside the Basic Multilingual Plane"},
      {"中a\tzhōng ā", "non-Han character U+0061"},
      {"中华人民共\tzhōng huá rén mín gòng", "longer than four characters"},
      {"中\tzhōng", "has 1"},
      {"中#国\tzhōng guó", "'#' in the entry"},
      {"中国\tzhōng,guó", "',' in 'zhōng,guó'"},
      {"中 国\tzhōng guó", "a space in the entry"},
      {"中国\tzhōng  guó", "empty syllable"},
      {"中国\tzhōng guó ", "empty syllable"},
      {"中国\tzhōng gu\x01ó", "control character U+0001"},
      {"中国\tzhōng guo2", "'guo2' is not valid toned Pinyin"},
      {"中国\tZhōng guó", "upper-case letter"},
      {"绿色\tlv4 sè", "ü must be written as ü"},
      {"中国\tzhōng gúo", "tone mark on the wrong letter"},
      {"中国\tzhōng guóó", "more than one tone mark"},
      {"中国人\tzhōng guó ren\xcc\x81", "combining mark"},
      {"中国\tzhōng gwó", "not a Mandarin syllable"},
      {"中国 zhōng guó", "no tab"},
      {"中\xff\tzhōng", "not valid UTF-8"},
  };
  for (const Case& c : cases) {
    // The bad entry has a file of its own, so its line number is 1 in every row and the sound
    // lists contribute no record.
    const BuiltDictionary built = BuildDictionary(
        {SourceText{"chars.txt", "中\tzhōng\n"}},
        {SourceText{"base.txt", kBaseWords}, SourceText{"bad.txt", std::string(c.line) + "\n"}});
    ASSERT_EQ(built.skipped.size(), 1u) << c.line;
    EXPECT_EQ(built.skipped[0].file, "bad.txt") << c.line;
    EXPECT_EQ(built.skipped[0].line, 1u) << c.line;
    EXPECT_NE(built.skipped[0].fault.find(c.fault), std::string::npos)
        << c.line << " -> " << built.skipped[0].fault;
    EXPECT_EQ(built.words, (std::array<std::size_t, 3>{1, 1, 1})) << c.line;
  }
}

TEST(DictBuild, IgnoresBlankAndCommentLinesButCountsThemForLineNumbers) {
  const BuiltDictionary built = Build("# readings\n\n中\tzhong9\n国\tguó\n", "");
  ASSERT_EQ(built.skipped.size(), 2u);  // the bad reading, then "no valid reading"
  EXPECT_EQ(built.skipped[0].line, 3u);
  EXPECT_NE(built.skipped[1].fault.find("no valid reading"), std::string::npos);
}

// The first build has no words of three or four characters; the second has all word lengths but no
// character. Either gap alone must stop the build.
TEST(DictBuild, RefusesToWriteAnEmptyFile) {
  EXPECT_THROW(BuildDictionary({SourceText{"chars.txt", "中\tzhōng\n"}},
                               {SourceText{"words.txt", "中国\tzhōng guó\n"}}),
               std::runtime_error);
  EXPECT_THROW(Build("", ""), std::runtime_error);
}

TEST(DictBuild, WrittenFolderLoadsAndConvertsAsTheSourcesSay) {
  const BuiltDictionary built =
      Build("中\tzhòng,zhōng\n国\tguó\n人\trén\n", "中人\tzhōng rén\n");
  TempFolder folder;
  WriteDictionaryFolder(folder.path(), built);
  EXPECT_TRUE(CheckDictionaryFolder(folder.path()).empty());
  Pinyin pinyin(folder.path());
  // 中 is read zhōng inside 中国, from the word list, and zhòng at the end, where it stands alone and
  // takes the first reading of the character list. A mix-up of the two sources would show in one
  // of the places.
  std::u16string text = u"中国人中";
  EXPECT_EQ(pinyin.ChangeText(text, 1, 1), u"中zhōng国guó人rén中zhòng");
}

}  // namespace
}  // namespace tolvi::dict
