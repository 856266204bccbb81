// Dictionary loading: line splitting, the Char.lib and word-file rules, and
// every way a dictionary folder can fail to load.

#include "dictionary/reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <tolvi/pinyin.h>

#include "convert/annotate.h"
#include "convert/inline.h"
#include "convert/readings.h"
#include "dictionary/style.h"
#include "tests/dictionary_fixture.h"

namespace tolvi {
namespace {

using fixtures::DictionarySpec;
using fixtures::FixtureDictionary;
using fixtures::LoadFixtureTable;
using fixtures::Show;
using fixtures::Utf16LeBytes;

TEST(SplitDictionaryBytes, SplitsAtCrLfOnly) {
  struct Case {
    std::u16string text;
    std::vector<std::u16string> lines;
  };
  const Case cases[] = {
      {u"a", {u"a"}},
      {u"a\r\nb", {u"a", u"b"}},
      {u"a\rb\nc", {u"a\rb\nc"}},  // a lone CR or LF stays in the line
      {u"a\r\n", {u"a", u""}},     // a final line break gives an empty line
      {u"a\r\n\r\nb", {u"a", u"", u"b"}},
      {u"\r\r\n\n", {u"\r", u"\n"}},
  };
  for (const Case& c : cases) {
    const DictionaryLines split = SplitDictionaryBytes(Utf16LeBytes(c.text));
    ASSERT_EQ(split.lines.size(), c.lines.size()) << Show(c.text);
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
      EXPECT_EQ(split.lines[i], c.lines[i]) << Show(c.text) << " line " << i;
    }
  }
}

TEST(SplitDictionaryBytes, TakesBytesAsLittleEndianUnitsAndIgnoresAFinalOddByte) {
  const std::string bytes("\x2D\x4E\xFF\xFE\x41", 5);  // 中, U+FEFF, then a stray byte
  const DictionaryLines split = SplitDictionaryBytes(bytes);
  ASSERT_EQ(split.lines.size(), 1u);
  EXPECT_EQ(split.lines[0], u"\u4E2D\uFEFF");
}

TEST(LoadDictionaries, CharLibReadingRunsToTheFirstSpace) {
  const CharTable table = LoadFixtureTable(
      {.char_lines = {u"中zhōng", u"国guó 以后的文字", u"文 wén", u"人", u"的de", u"的dí"}});
  EXPECT_EQ(table.View(table[u'中'].Reading), u"zhōng");
  EXPECT_EQ(table.View(table[u'国'].Reading), u"guó");
  EXPECT_EQ(table.View(table[u'文'].Reading), u"  ");  // a space right after the key
  EXPECT_EQ(table.View(table[u'人'].Reading), u"  ");  // the key alone
  EXPECT_EQ(table.View(table[u'的'].Reading), u"dí");  // a later line wins
  EXPECT_EQ(table.View(table[u'字'].Reading), u"  ");  // no line at all
  EXPECT_EQ(table.View(table[u'\0'].Reading), u"  ");
}

TEST(LoadDictionaries, OneCharReadingCodesListsOneUnitReadingsInFileOrderWithDuplicates) {
  const CharTable table = LoadFixtureTable(
      {.char_lines = {u"!x", u"\uFF01y", u"中zhōng", u"!z", u"a", u"甲b", u"甲jiǎ"}});
  // U+FF01 appears in the signed view; 甲 stays listed although a later
  // line gave it a longer reading.
  const std::vector<std::int32_t> expected = {u'!', -255, u'!', u'甲'};
  EXPECT_EQ(table.OneCharReadingCodes, expected);
  EXPECT_EQ(table.View(table[u'甲'].Reading), u"jiǎ");
}

TEST(LoadDictionaries, AByteOrderMarkIsAnOrdinaryKey) {
  FixtureDictionary dictionary({});
  fixtures::WriteBytes(dictionary.path() / "Char.lib", Utf16LeBytes(u"\uFEFF中zhōng\r\n国guó"));
  CharTable table;
  LoadDictionaries(dictionary.path(), table);
  EXPECT_EQ(table.View(table[u'\uFEFF'].Reading), u"中zhōng");
  EXPECT_EQ(table.View(table[u'中'].Reading), u"  ");
  EXPECT_EQ(table.View(table[u'国'].Reading), u"guó");
}

// The loader finds the lines itself as it reads: only CR LF ends one, so a
// lone CR or LF (also one right before a CR LF, or at the file's very end)
// is part of a reading or a field.
TEST(LoadDictionaries, ALoneCrOrLfStaysInsideAReadingOrAField) {
  const CharTable table = LoadFixtureTable({
      .char_lines = {u"中zh\rōng", u"国\nguó", u"人rén\r"},
      .bi_lines = {u"中国,zh\ng,guó\r#中文,a\r,\n\r", u"国人,guó,rén\r"},
  });
  EXPECT_EQ(table.View(table[u'中'].Reading), u"zh\rōng");
  EXPECT_EQ(table.View(table[u'国'].Reading), u"\nguó");
  EXPECT_EQ(table.View(table[u'人'].Reading), u"rén\r");
  const auto& bi = table.Store<2>();
  ASSERT_EQ(table[u'中'].Bi.Count, 2);
  EXPECT_EQ(table.View(bi.Words[table[u'中'].Bi.First].Syllables[0]), u"zh\ng");
  EXPECT_EQ(table.View(bi.Words[table[u'中'].Bi.First].Syllables[1]), u"guó\r");
  EXPECT_EQ(table.View(bi.Words[table[u'中'].Bi.First + 1].Syllables[0]), u"a\r");
  EXPECT_EQ(table.View(bi.Words[table[u'中'].Bi.First + 1].Syllables[1]), u"\n\r");
  ASSERT_EQ(table[u'国'].Bi.Count, 1);
  EXPECT_EQ(table.View(bi.Words[table[u'国'].Bi.First].Syllables[1]), u"rén\r");
}

TEST(LoadDictionaries, WordFilesFillOneListPerFirstCharacterInFileOrder) {
  const CharTable table = LoadFixtureTable({
      .bi_lines = {u"中国,zhōng,guó#中文,zhōng,wén", u"人们,rén,men", u"人民,rén,mín#人口,rén,kǒu"},
      .tri_lines = {u"中国人,zhōng,guó,rén,extra"},
      .quad_lines = {u"中华民族,zhōng,huá,mín,zú"},
  });
  const CharRecord& zhong = table[u'中'];
  ASSERT_EQ(zhong.Bi.Count, 2);
  const auto& bi = table.Store<2>();
  EXPECT_EQ(bi.WordChars[zhong.Bi.First], 0x56FD4E2Du);  // 中 in the low half, 国 above
  EXPECT_EQ(table.View(bi.Words[zhong.Bi.First].Syllables[0]), u"zhōng");
  EXPECT_EQ(table.View(bi.Words[zhong.Bi.First].Syllables[1]), u"guó");
  EXPECT_EQ(table.View(bi.Words[zhong.Bi.First + 1].Syllables[1]), u"wén");

  // A later line for the same character replaces the earlier one whole.
  const CharRecord& ren = table[u'人'];
  ASSERT_EQ(ren.Bi.Count, 2);
  EXPECT_EQ(table.View(bi.Words[ren.Bi.First].Syllables[1]), u"mín");
  EXPECT_EQ(table.View(bi.Words[ren.Bi.First + 1].Syllables[1]), u"kǒu");

  // Three characters and a zero fourth unit; fields after the last syllable
  // are ignored.
  const auto& tri = table.Store<3>();
  ASSERT_EQ(zhong.Tri.Count, 1);
  EXPECT_EQ(tri.WordChars[zhong.Tri.First], 0x00004EBA56FD4E2Dull);
  EXPECT_EQ(table.View(tri.Words[zhong.Tri.First].Syllables[2]), u"rén");
  ASSERT_EQ(zhong.Quad.Count, 1);
  EXPECT_EQ(table.View(table.Store<4>().Words[zhong.Quad.First].Syllables[3]), u"zú");
}

TEST(LoadDictionaries, WordFieldsAreKeptExactlyAndShortWordsArePaddedWithZeros) {
  const CharTable table = LoadFixtureTable({.bi_lines = {u"中, zhōng ,guó "},
                                            .tri_lines = {u"中国,a,b,c"},
                                            .quad_lines = {u"中国人们民,a,b,c,d"}});
  const CharRecord& zhong = table[u'中'];
  EXPECT_EQ(table.Store<2>().WordChars[zhong.Bi.First], 0x00004E2Du);
  EXPECT_EQ(table.View(table.Store<2>().Words[zhong.Bi.First].Syllables[0]), u" zhōng ");
  EXPECT_EQ(table.View(table.Store<2>().Words[zhong.Bi.First].Syllables[1]), u"guó ");
  EXPECT_EQ(table.Store<3>().WordChars[zhong.Tri.First], 0x0000000056FD4E2Dull);
  // Only the first four units of a longer word field are kept.
  EXPECT_EQ(table.Store<4>().WordChars[zhong.Quad.First], 0x4EEC4EBA56FD4E2Dull);
}

struct FailureCase {
  const char* name;
  DictionarySpec tables;
  const char* file;
  std::size_t line;
  const char* fault;
};

TEST(LoadDictionaries, FailuresNameTheFileTheLineAndTheFault) {
  const FailureCase cases[] = {
      {"empty line",
       {.char_lines = {u"中zhōng", u"", u"国guó"}},
       "Char.lib",
       2,
       "the line is empty"},
      {"final line break", {.char_lines = {u"中zhōng", u""}}, "Char.lib", 2, "the line is empty"},
      {"leading space",
       {.char_lines = {u"中zhōng", u" x"}},
       "Char.lib",
       2,
       "the line begins with a space"},
      {"empty word line",
       {.bi_lines = {u"中国,zhōng,guó", u""}},
       "BiChar.lib",
       2,
       "the line is empty"},
      {"empty item",
       {.bi_lines = {u"中国,zhōng,guó##中文,zhōng,wén"}},
       "BiChar.lib",
       1,
       "item 2 is empty"},
      {"trailing #", {.tri_lines = {u"中国人,a,b,c#"}}, "TriChar.lib", 1, "item 2 is empty"},
      {"too few syllables",
       {.tri_lines = {u"中国人,a,b,c", u"人们,x,y"}},
       "TriChar.lib",
       2,
       "item 1 needs 3 syllables, has 2"},
      {"no syllables",
       {.quad_lines = {u"中华民族"}},
       "QuadrChar.lib",
       1,
       "item 1 needs 4 syllables, has 0"},
  };
  for (const FailureCase& c : cases) {
    FixtureDictionary dictionary(c.tables);
    CharTable table;
    try {
      LoadDictionaries(dictionary.path(), table);
      ADD_FAILURE() << c.name << ": loaded";
    } catch (const DictionaryError& error) {
      EXPECT_EQ(error.file(), dictionary.path() / c.file) << c.name;
      EXPECT_EQ(error.line(), c.line) << c.name;
      EXPECT_EQ(error.fault(), DictionaryFault::kMalformed) << c.name;
      EXPECT_EQ(error.detail(), c.fault) << c.name;
      const std::string expected = (dictionary.path() / c.file).string() + ": line " +
                                   std::to_string(c.line) + ": " + c.fault;
      EXPECT_EQ(error.what(), expected) << c.name;
    }
  }
}

// A table that held another dictionary, prepared for another layout, loads
// and converts exactly like a fresh one once cleared: nothing of the first
// dictionary (a reading, a word, a one-unit reading, an index entry or a
// style mark) survives.
TEST(LoadDictionaries, AClearedTableLoadsLikeAFreshOne) {
  const FixtureDictionary first({.char_lines = {u"中zhōng", u"国guó", u"啊a", u"人rén"},
                                 .bi_lines = {u"中国,zhōng,guó", u"国人,guó,rén"},
                                 .tri_lines = {u"中国人,zhōng,guó,rén"},
                                 .quad_lines = {u"中国人人,zhōng,guó,rén,rén"}});
  const FixtureDictionary second({.char_lines = {u"中zhòng", u"西xī", u"安ān"},
                                  .bi_lines = {u"西安,xī,ān"},
                                  .tri_lines = {u"西安中,xī,ān,zhòng"},
                                  .quad_lines = {u"安安安安,ān,ān,ān,ān"}});
  CharTable fresh;
  LoadDictionaries(second.path(), fresh);
  CharTable reused;
  LoadDictionaries(first.path(), reused);
  PrepareStyle(reused, 1, 2);
  reused.Clear();
  LoadDictionaries(second.path(), reused);
  EXPECT_EQ(reused.OneCharReadingCodes, fresh.OneCharReadingCodes);

  // One layout of each kind, each prepared on both tables in turn.
  const auto convert = [](CharTable& table, int layout) {
    std::u16string text = u"中国人啊西安中。人";
    switch (layout) {
      case 0: PrepareStyle(table, 0, 0); return AnnotateByWord(table, text, 75);
      case 1: PrepareStyle(table, 0, 1); return InlineByWord(table, text);
      default: PrepareStyle(table, 1, 2); return ReadingsBySyllable(table, text);
    }
  };
  for (int layout = 0; layout < 3; ++layout) {
    EXPECT_EQ(Show(convert(reused, layout)), Show(convert(fresh, layout))) << "layout " << layout;
  }
}

TEST(LoadDictionaries, AMissingOrEmptyFileFailsTheLoad) {
  for (const char* file : {"Char.lib", "BiChar.lib", "TriChar.lib", "QuadrChar.lib"}) {
    for (const bool remove : {true, false}) {
      FixtureDictionary dictionary({});
      if (remove)
        std::filesystem::remove(dictionary.path() / file);
      else
        fixtures::WriteBytes(dictionary.path() / file, "");
      CharTable table;
      try {
        LoadDictionaries(dictionary.path(), table);
        ADD_FAILURE() << file << " loaded";
      } catch (const DictionaryError& error) {
        EXPECT_EQ(error.file(), dictionary.path() / file);
        EXPECT_EQ(error.line(), 0u);
        EXPECT_EQ(error.fault(), remove ? DictionaryFault::kCannotOpen : DictionaryFault::kEmpty);
        const std::string message = error.what();
        EXPECT_NE(message.find(remove ? "cannot open the file" : "the file is empty"),
                  std::string::npos)
            << message;
      }
    }
  }
}

TEST(LoadDictionaries, AFileOfOneOddByteCountsAsHoldingAnEmptyLine) {
  FixtureDictionary dictionary({});
  fixtures::WriteBytes(dictionary.path() / "Char.lib", "x");
  CharTable table;
  EXPECT_THROW(LoadDictionaries(dictionary.path(), table), DictionaryError);
}

// What must never be read whole is refused before it is opened: a named
// pipe would block the load forever, a folder reads as garbage, and a file
// far above any dictionary's size would be read into memory.
TEST(LoadDictionaries, AFileThatIsNotARegularFileOrTooLargeIsRefusedBeforeReading) {
  struct Case {
    const char* name;
    void (*make)(const std::filesystem::path& file);
    DictionaryFault fault;
    const char* detail;
  };
  const Case cases[] = {
      {"folder", [](const std::filesystem::path& file) { std::filesystem::create_directory(file); },
       DictionaryFault::kNotRegularFile, "not a regular file: it is a folder"},
      {"named pipe",
       [](const std::filesystem::path& file) { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); },
       DictionaryFault::kNotRegularFile, "not a regular file: it is a named pipe"},
      // A sparse file: one byte over the limit costs no disk space.
      {"over the limit",
       [](const std::filesystem::path& file) {
         fixtures::WriteBytes(file, "");
         std::filesystem::resize_file(file, kMaxDictionaryFileBytes + 1);
       },
       DictionaryFault::kTooLarge,
       "the file is too large for a dictionary file: 67108865 bytes, the limit is 67108864 "
       "(64 MiB)"},
  };
  for (const Case& c : cases) {
    for (const char* file : {"Char.lib", "QuadrChar.lib"}) {
      FixtureDictionary dictionary({});
      std::filesystem::remove(dictionary.path() / file);
      c.make(dictionary.path() / file);
      CharTable table;
      try {
        LoadDictionaries(dictionary.path(), table);
        ADD_FAILURE() << c.name << " " << file << ": loaded";
      } catch (const DictionaryError& error) {
        EXPECT_EQ(error.fault(), c.fault) << c.name;
        EXPECT_EQ(error.file(), dictionary.path() / file) << c.name;
        EXPECT_EQ(error.line(), 0u) << c.name;
        EXPECT_EQ(error.detail(), c.detail) << c.name;
      }
    }
  }
}

// A link is followed: a link to a good file loads like the file.
TEST(LoadDictionaries, ALinkToARegularFileLoads) {
  FixtureDictionary dictionary({.char_lines = {u"中zhōng"}});
  const std::filesystem::path target = dictionary.path() / "Char.target";
  std::filesystem::rename(dictionary.path() / "Char.lib", target);
  std::filesystem::create_symlink(target, dictionary.path() / "Char.lib");
  CharTable table;
  LoadDictionaries(dictionary.path(), table);
  EXPECT_EQ(table.View(table[u'中'].Reading), u"zhōng");
}

}  // namespace
}  // namespace tolvi
