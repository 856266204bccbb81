// User word lists: the plain format, the layering over a base dictionary
// and its precedence, and the instance made from both.

#include "tools/words/user_words.h"

#include <gtest/gtest.h>

#include "dictionary/reader.h"
#include "tests/dictionary_fixture.h"
#include "tools/dict/text_rules.h"

namespace tolvi::words {
namespace {

using fixtures::DictionarySpec;
using fixtures::FixtureDictionary;
using fixtures::Show;
using fixtures::TempFolder;

// A base with words of every length: 中国, 长城, 中华人 and 中华人民 are
// base words; 长 reads cháng.
const DictionarySpec& Base() {
  // Made on the first call and shared afterwards, so the returned reference stays valid. Words
  // with the same first character stand on one line, parted by '#', as 中国 and 中华 do.
  static const DictionarySpec tables{
      .char_lines = {u"中zhōng", u"国guó", u"长cháng", u"城chéng", u"华huá", u"人rén", u"民mín",
                     u"大dà"},
      .bi_lines = {u"中国,zhōng,guó#中华,zhōng,huá", u"长城,cháng,chéng"},
      .tri_lines = {u"中华人,zhōng,huá,rén"},
      .quad_lines = {u"中华人民,zhōng,huá,rén,mín"}};
  return tables;
}

// Without a faults argument the text is expected to be correct, and each fault found fails the
// running test. Tests of faulty text pass their own vector and inspect it.
UserList Parse(const std::string& text, std::vector<dict::Problem>* faults = nullptr) {
  std::vector<dict::Problem> local;
  UserList list = ParseUserList("my.txt", text, faults != nullptr ? *faults : local);
  if (faults == nullptr) {
    for (const dict::Problem& fault : local) ADD_FAILURE() << dict::FormatProblem(fault);
  }
  return list;
}

// Each character followed by its syllable (layout (1, 1)).
std::u16string Inline(Pinyin& pinyin, std::u16string text) {
  // ChangeText returns an optional; the substitute text turns a missing result into a readable
  // mismatch.
  return pinyin.ChangeText(text, 1, 1).value_or(u"(Empty)");
}

// The text of one of the files, decoded as the loader decodes it.
std::u16string WordFile(const DictionaryFiles& files, std::size_t index) {
  // The index is the word length less one: 0 holds the single characters, 1 to 3 the words of two
  // to four.
  return SplitDictionaryBytes(files.bytes[index]).text;
}

// However a syllable is typed, the entry stores it with its tone mark: lv4 becomes lǜ and nu:3
// becomes nǚ, while le5 and le both give le without a mark. The mark goes on the right vowel, as
// in ōu and guài.
TEST(UserList, ReadsWordsAndCharactersWithToneMarksOrNumbers) {
  const struct {
    const char* line;
    std::u16string word;
    std::vector<std::u16string> syllables;
  } cases[] = {
      {"词语 cí yǔ", u"词语", {u"cí", u"yǔ"}},
      {"词语 ci2 yu3", u"词语", {u"cí", u"yǔ"}},
      {"词语\tci2  yǔ   # mixed forms, tabs and a comment", u"词语", {u"cí", u"yǔ"}},
      {"绿色 lv4 se4", u"绿色", {u"lǜ", u"sè"}},
      {"女儿 nu:3 er2", u"女儿", {u"nǚ", u"ér"}},
      {"了 le5", u"了", {u"le"}},
      {"了 le", u"了", {u"le"}},
      {"欧 ou1", u"欧", {u"ōu"}},
      {"怪 guai4", u"怪", {u"guài"}},
      {"嗯 ng2", u"嗯", {u"ńg"}},
      {"中华人民 zhong1 hua2 ren2 min2", u"中华人民", {u"zhōng", u"huá", u"rén", u"mín"}},
  };
  for (const auto& c : cases) {
    const UserList list = Parse(std::string(c.line) + "\n");
    // Stops the test when the count is wrong, since the checks below read entries[0].
    ASSERT_EQ(list.entries.size(), 1u) << c.line;
    EXPECT_EQ(Show(list.entries[0].word), Show(c.word)) << c.line;
    EXPECT_EQ(list.entries[0].syllables, c.syllables) << c.line;
  }
}

TEST(UserList, SkipsCommentsAndBlankLinesAndAByteOrderMarkAndCountsLines) {
  const UserList list = Parse("\xEF\xBB\xBF# names\r\n\r\n   \n长 zhang3\r\n# more\n大 dai4");
  ASSERT_EQ(list.entries.size(), 2u);
  EXPECT_EQ(list.entries[0].line, 4u);
  EXPECT_EQ(list.entries[0].word, u"长");
  EXPECT_EQ(list.entries[1].line, 6u);
  EXPECT_EQ(list.entries[1].syllables, std::vector<std::u16string>{u"dài"});
}

TEST(UserList, ReportsEveryFaultyLineWithItsNumberAndReason) {
  // Each line is wrong in one way, so that exactly one fault is due. In the line with the letter
  // a, for example, the number of syllables fits the number of characters.
  const struct {
    const char* line;
    const char* fault;  // a part of the reported reason
  } cases[] = {
      {"中华人民共 zhōng huá rén mín gòng", "has 5 characters; words have at most 4"},
      {"中国 zhōng", "1 syllable for 2 characters"},
      {"中国 zhong1guo2", "1 syllable for 2 characters in '中国' (one syllable per character); "
                          "separate the syllables with spaces"},
      {"中国\u3000zhōng guó", "U+3000 (the ideographic space; separate the fields with ASCII"},
      {"中国 zhōng guó rén", "3 syllables for 2 characters"},
      {"中国", "no reading after '中国'"},
      {"中a zhōng ā", "non-Han character U+0061"},
      {"\xF0\xA0\x80\x80 a", "outside the Basic Multilingual Plane"},
      {"中国 zhong1 guo6", "syllable 2: 'guo6' has the tone number 6 (tones are 1 to 4"},
      {"中国 Zhong1 guo2", "upper-case letter"},
      {"中国 zhōng1 guó", "'zhōng1' is not valid Pinyin"},
      {"中国 zhōng gúo", "tone mark on the wrong letter"},
      {"中国 xyz3 guó", "syllable 1"},
      {"中国 zhōng,guó guó", "','"},
      {"中\xFF zhōng", "not valid UTF-8"},
  };
  for (const auto& c : cases) {
    std::vector<dict::Problem> faults;
    // The faulty line stands between two good ones, which fixes its number at 2 and shows that
    // reading goes on after it.
    const UserList list = Parse(std::string("大 dà\n") + c.line + "\n国 guó\n", &faults);
    ASSERT_EQ(faults.size(), 1u) << c.line;
    EXPECT_EQ(faults[0].file, "my.txt");
    EXPECT_EQ(faults[0].line, 2u) << c.line;
    EXPECT_NE(faults[0].fault.find(c.fault), std::string::npos)
        << c.line << " gave: " << faults[0].fault;
    EXPECT_EQ(list.entries.size(), 2u) << "the good lines are kept: " << c.line;
  }
}

TEST(UserList, ReadingAFaultyFileThrowsWithTheFileAndTheFirstLine) {
  TempFolder folder;
  const std::filesystem::path file = folder.path() / "names.txt";
  fixtures::WriteBytes(file, "大 dà\n中华人民共和 a b c d e f\n中国 zhōng\n");
  try {
    ReadUserList(file);
    FAIL() << "no error";
  } catch (const DictionaryError& error) {
    EXPECT_EQ(error.file(), file);
    EXPECT_EQ(error.line(), 2u);
    const std::string message = error.what();
    EXPECT_NE(message.find("names.txt: line 2: the word '中华人民共和' has 6 characters"),
              std::string::npos)
        << message;
    EXPECT_NE(message.find("(and 1 more faulty line)"), std::string::npos) << message;
  }
  // A file that cannot be opened throws the same type as a faulty one, so one handler serves both.
  EXPECT_THROW(ReadUserList(folder.path() / "missing.txt"), DictionaryError);
}

// The layering, through the instance made from the base folder and lists.
class Layering : public ::testing::Test {
 protected:
  // Lists go into a folder of their own, so the base folder holds nothing but the dictionary.
  std::filesystem::path List(const std::string& name, const std::string& text) {
    const std::filesystem::path file = lists_.path() / name;
    fixtures::WriteBytes(file, text);
    return file;
  }
  // Reads base and lists from disk, so the list files must be written before the call; List() used
  // as an argument does that.
  Pinyin Make(const std::vector<std::filesystem::path>& lists) {
    return MakePinyin(base_.path(), lists);
  }

  FixtureDictionary base_{Base()};
  TempFolder lists_;
};

TEST_F(Layering, AUserWordReplacesTheBaseWordAndAddsNewWordsBesideIt) {
  Pinyin pinyin = Make({List("a.txt", "中国 zhòng guó\n中文 zhōng wén\n")});
  // 中华 shares its line in the base with 中国, and must survive both the replacement of 中国 and the
  // addition of 中文.
  EXPECT_EQ(Show(Inline(pinyin, u"中国中文中华")), Show(u"中zhòng国guó中zhōng文wén中zhōng华huá"));
}

TEST_F(Layering, ACharacterEntryChangesItsDefaultReadingButNotTheWordsWithIt) {
  Pinyin pinyin = Make({List("a.txt", "长 zhang3\n")});
  // 长大 is no word in this base, so the first 长 takes the new default zhǎng. The second belongs to
  // the word 长城, which has its own reading and keeps cháng.
  EXPECT_EQ(Show(Inline(pinyin, u"长大长城")), Show(u"长zhǎng大dà长cháng城chéng"));
}

TEST_F(Layering, AUserWordWinsOnlyWhereItIsTheLongestMatch) {
  // 中华 is a base word, and 中华人 and 中华人民 are longer base words.
  Pinyin pinyin = Make({List("a.txt", "中华 zhong1 hua4\n")});
  // The four-character base word matches first, so the list's huà is not used.
  EXPECT_EQ(Show(Inline(pinyin, u"中华人民")), Show(u"中zhōng华huá人rén民mín"));
  // Here no longer word fits and 中华 itself is matched, with the list's reading.
  EXPECT_EQ(Show(Inline(pinyin, u"中华大")), Show(u"中zhōng华huà大dà"));
}

TEST_F(Layering, ALaterListWinsAndTheConflictNamesBothPlaces) {
  std::vector<UserList> lists;
  lists.push_back(Parse("中国 zhōng guó\n大 dài\n人 rén\n"));
  // Parse names every list my.txt. The names are set apart before the layering, because the
  // conflict text is made from them.
  lists[0].name = "a.txt";
  lists.push_back(Parse("# again\n中国 zhòng guó\n人 rén\n"));
  lists[1].name = "b.txt";
  LayerReport report;
  Pinyin pinyin(LayerUserLists(ReadDictionaryFiles(base_.path()), lists, &report));
  EXPECT_EQ(Show(Inline(pinyin, u"中国大")), Show(u"中zhòng国guó大dài"));
  ASSERT_EQ(report.conflicts.size(), 1u) << "the same reading twice is no conflict";
  EXPECT_EQ(dict::FormatProblem(report.conflicts[0]),
            "b.txt:2: 中国 zhòng guó overrides 中国 zhōng guó from a.txt:1");
  // Counted by word and not by list entry: 中国 stands in both lists but adds one to the count.
  EXPECT_EQ(report.replaced, 2u);   // 中国 and 大
  EXPECT_EQ(report.unchanged, 1u);  // 人
  EXPECT_EQ(report.added, 0u);

  // Within one list, too, the later line wins.
  Pinyin same = Make({List("c.txt", "大 dài\n大 tài\n")});
  EXPECT_EQ(Show(Inline(same, u"大")), Show(u"大tài"));
}

TEST_F(Layering, AListOfOneWordLengthLeavesTheOtherFilesAsTheyAre) {
  const DictionaryFiles base = ReadDictionaryFiles(base_.path());
  LayerReport report;
  // Both words have three characters, so only the file at index 2 may change; the other three are
  // compared byte for byte.
  const DictionaryFiles layered =
      LayerUserLists(base, {Parse("大华人 dà huá rén\n国华人 guó huá rén\n")}, &report);
  EXPECT_EQ(layered.bytes[0], base.bytes[0]);
  EXPECT_EQ(layered.bytes[1], base.bytes[1]);
  EXPECT_EQ(layered.bytes[3], base.bytes[3]);
  // The base line stays first and in place; new first characters follow in
  // code order (国 U+56FD before 大 U+5927).
  EXPECT_EQ(Show(WordFile(layered, 2)),
            Show(u"中华人,zhōng,huá,rén\r\n国华人,guó,huá,rén\r\n大华人,dà,huá,rén"));
  EXPECT_EQ(report.added, 2u);
  Pinyin pinyin(layered);
  // Shows that the new line is found by the loader: 大华人 matches as a word, and 中国 still comes from
  // its unchanged file.
  EXPECT_EQ(Show(Inline(pinyin, u"大华人中国")), Show(u"大dà华huá人rén中zhōng国guó"));
}

TEST_F(Layering, OnlyTheLineThatWinsInTheLoaderIsRewrittenAndDuplicatesAreDropped) {
  // Two lines for 中 (the loader keeps the second), the second holding 中国
  // twice, and a Char.lib line with text after its reading.
  FixtureDictionary base(
      {.char_lines = {u"中zhōng note", u"国guó"},
       .bi_lines = {u"中间,zhōng,jiān", u"中国,zhōng,guó#中文,zhōng,wén#中国,zhòng,guò"}});
  // The list touches both files: 中国 and 中心 belong to the line of 中 that the loader keeps, and 中
  // itself has a line among the single characters.
  const DictionaryFiles layered = LayerUserLists(
      ReadDictionaryFiles(base.path()), {Parse("中国 zhong1 guo2\n中心 zhōng xīn\n中 zhong4\n")});
  // The first line for 中 stays as it is, though the loader does not use it. In the second, 中国
  // keeps its first place, its repeated entry is gone, and the new word 中心 goes to the end.
  EXPECT_EQ(Show(WordFile(layered, 1)),
            Show(u"中间,zhōng,jiān\r\n中国,zhōng,guó#中文,zhōng,wén#中心,zhōng,xīn"));
  // The line for 中 is written anew with the list's reading, so the text after the old reading goes
  // with it.
  EXPECT_EQ(Show(WordFile(layered, 0)), Show(u"中zhòng\r\n国guó"));
}

TEST(LayerUserLists, FindsLinesAsTheLoaderSplitsThem) {
  // Only CR LF ends a line: a lone CR or LF stays in its line. A final odd
  // byte, which the loader ignores, is left out.
  const struct {
    // Raw bytes rather than text, because the last case adds a single byte that is half a code
    // unit.
    std::string bi_bytes;
    const char* list;
    std::u16string expected;
  } cases[] = {
      {fixtures::Utf16LeBytes(u"中国,zhōng,guó\r\r\n国家,guó,jiā"), "国家 guó jia\n",
       u"中国,zhōng,guó\r\r\n国家,guó,jia"},
      {fixtures::Utf16LeBytes(u"中国,zhōng,guó\n国家,guó,jiā"), "国家 guó jia\n",
       u"中国,zhōng,guó\n国家,guó,jiā\r\n国家,guó,jia"},
      {fixtures::Utf16LeBytes(u"中国,zhōng,guó\r\n国家,guó,jiā") + "\x01", "中国 zhòng guó\n",
       u"中国,zhòng,guó\r\n国家,guó,jiā"},
  };
  // In the first case 国家 begins a line and is changed in place, from jiā to jia. In the second the
  // lone LF leaves it inside the line of 中国, so 国 has no line yet and a new one is added at the
  // end.
  for (const auto& c : cases) {
    DictionaryFiles base;
    // Only the two-character file is filled. That is enough for layering, but no Pinyin is made
    // here, since it reports an empty file as an error.
    base.bytes[1] = c.bi_bytes;
    const DictionaryFiles layered = LayerUserLists(base, {Parse(c.list)});
    EXPECT_EQ(Show(WordFile(layered, 1)), Show(c.expected)) << c.list;
  }
}

TEST_F(Layering, TheLayeredFilesPassTheCheckAndLoadLikeAWrittenFolder) {
  // One entry of each kind: a replaced word, a changed character, and new words of two and four
  // characters.
  const DictionaryFiles layered =
      LayerUserLists(ReadDictionaryFiles(base_.path()),
                     {Parse("中国 zhòng guó\n长 zhǎng\n大国 dà guó\n国华人民 guó huá rén mín\n")});
  TempFolder written;
  // The files in memory have the same order as kLibFileNames, so index f names the right file on
  // disk.
  for (std::size_t f = 0; f < 4; ++f) {
    fixtures::WriteBytes(written.path() / dict::kLibFileNames[f], layered.bytes[f]);
  }
  for (const dict::Problem& problem : dict::CheckDictionaryFolder(written.path())) {
    ADD_FAILURE() << dict::FormatProblem(problem);
  }
  Pinyin from_folder(written.path());
  Pinyin from_memory(layered);
  const std::u16string text = u"中国长城大国国华人民长大中华人民";
  // The text mixes listed words, base words and the single character 长, so a difference between
  // the two ways of loading would show in any of them.
  EXPECT_EQ(Show(Inline(from_memory, text)), Show(Inline(from_folder, text)));
}

TEST_F(Layering, FaultsInTheBaseKeepTheirFileAndLine) {
  // An empty line 2 in BiChar.lib: the lists add lines, but the loader
  // still names the base file and the line.
  FixtureDictionary base({.char_lines = {u"中zhōng"}, .bi_lines = {u"中国,zhōng,guó", u""}});
  try {
    MakePinyin(base.path(), {List("a.txt", "中文 zhōng wén\n大家 dà jiā\n")});
    FAIL() << "no error";
  } catch (const DictionaryError& error) {
    EXPECT_EQ(error.file(), base.path() / "BiChar.lib");
    EXPECT_EQ(error.line(), 2u);
  }
  EXPECT_THROW(MakePinyin(base_.path() / "none", {}), DictionaryError);
}

TEST(PinyinFromFiles, AnEmptyFileIsNamedByItsPlaceInTheFolder) {
  for (std::size_t empty = 0; empty < 4; ++empty) {
    // Starts from no base at all: one entry of each length gives all four files some content, so
    // the file cleared below is the only empty one.
    DictionaryFiles files =
        LayerUserLists({}, {Parse("中 zhōng\n中国 zhōng guó\n中国人 zhōng guó rén\n"
                                  "中国人民 zhōng guó rén mín\n")});
    // The instance is made from the bytes in memory; the folder serves here to form the path that
    // the error names.
    files.folder = "somewhere";
    files.bytes[empty].clear();
    try {
      Pinyin pinyin(files);
      // Reached only if the constructor accepts the empty file. The failure does not end the test,
      // so the remaining files are still tried.
      ADD_FAILURE() << "no error for file " << empty;
    } catch (const DictionaryError& error) {
      EXPECT_EQ(error.fault(), DictionaryFault::kEmpty);
      EXPECT_EQ(error.file(), std::filesystem::path("somewhere") / dict::kLibFileNames[empty]);
    }
  }
}

}  // namespace
}  // namespace tolvi::words
