// Style preparation and the four rewrite passes.

#include "dictionary/style.h"

#include <gtest/gtest.h>

#include "dictionary/reader.h"
#include "tests/dictionary_fixture.h"

namespace tolvi {
namespace {

using fixtures::DictionarySpec;
using fixtures::LoadFixtureTable;
using fixtures::FixtureDictionary;
using fixtures::Show;

// The syllables of the first word of `length` characters filed under `first`.
template <int N>
std::array<std::u16string, static_cast<std::size_t>(N)> WordOf(const CharTable& table,
                                                              char16_t first,
                                                              std::size_t entry = 0) {
  // The words of one code lie side by side in the store for their length, starting at list.First,
  // so entry 0 is the first of them. Nothing checks entry against list.Count: the caller must name
  // a word that the fixture holds.
  const WordList& list = CharTable::List<N>(table[first]);
  std::array<std::u16string, static_cast<std::size_t>(N)> syllables;
  for (std::size_t i = 0; i < syllables.size(); ++i) {
    // The assignment copies the units, so the result stays as it was when the table is styled
    // again.
    syllables[i] = table.View(table.Store<N>().Words[list.First + entry].Syllables[i]);
  }
  return syllables;
}

// Every reading and every live syllable, in walk order.
std::vector<std::u16string> Snapshot(const CharTable& table) {
  // The strings are copies, so a snapshot outlives later passes. The order is fixed (by code, then
  // the reading, then words of two, three and four characters), so snapshots taken before and
  // after a pass compare position by position.
  std::vector<std::u16string> all;
  for (std::size_t code = 0; code < CharTable::kSize; ++code) {
    const CharRecord& record = table[static_cast<char16_t>(code)];
    all.emplace_back(table.View(record.Reading));
    // Generic because the three stores hold words with different numbers of syllables. Going by
    // list.Count keeps the walk to words that a record refers to.
    auto add = [&](const auto& store, const WordList& list) {
      for (std::int32_t i = 0; i < list.Count; ++i) {
        for (const auto& s : store.Words[list.First + static_cast<std::uint32_t>(i)].Syllables) {
          all.emplace_back(table.View(s));
        }
      }
    };
    add(table.Store<2>(), record.Bi);
    add(table.Store<3>(), record.Tri);
    add(table.Store<4>(), record.Quad);
  }
  return all;
}

// 西安 shows a dividing mark at the end of a word, 天安门 one in the middle and 一清二楚 the hyphen. A test
// that needs more lines copies this spec and extends the copy.
const DictionarySpec& Examples() {
  static const DictionarySpec tables{
      .char_lines = {u"西xī", u"天tiān", u"一yī", u"!x", u"了le", u"中zhōng"},
      .bi_lines = {u"西安,xī,ān"},
      .tri_lines = {u"天安门,tiān,ān,mén"},
      .quad_lines = {u"一清二楚,yī,qīng,èr,chǔ"},
  };
  return tables;
}

// With Flag0 at 0 words carry marks and a space after the last syllable only; with 1 they carry no
// marks and a space after each syllable. With flag1 at 1 the spaces go and the marks stay as Flag0
// sets them. So 西安 is "xī" "'ān " for (0, 0), "xī " "ān " for (1, 0) and "xī" "ān" for (1, 1). For
// these words flag1 at 0 and 2 give the same result.
TEST(PrepareStyle, GivesWordsTheMarksAndSpacesOfEachStyle) {
  CharTable table = LoadFixtureTable(Examples());
  using S2 = std::array<std::u16string, 2>;
  using S3 = std::array<std::u16string, 3>;
  using S4 = std::array<std::u16string, 4>;
  const struct {
    std::uint8_t Flag0, flag1;
    S2 xian;
    S3 tiananmen;
    S4 yiqing;
    std::u16string zhong;
  } cases[] = {
      {0,
       0,
       {u"xī", u"'ān "},
       {u"tiān", u"'ān", u"mén "},
       {u"yī", u"qīng", u"-èr", u"chǔ "},
       u"zhōng "},
      {0,
       2,
       {u"xī", u"'ān "},
       {u"tiān", u"'ān", u"mén "},
       {u"yī", u"qīng", u"-èr", u"chǔ "},
       u"zhōng "},
      {0,
       1,
       {u"xī", u"'ān"},
       {u"tiān", u"'ān", u"mén"},
       {u"yī", u"qīng", u"-èr", u"chǔ"},
       u"zhōng"},
      {1,
       0,
       {u"xī ", u"ān "},
       {u"tiān ", u"ān ", u"mén "},
       {u"yī ", u"qīng ", u"èr ", u"chǔ "},
       u"zhōng "},
      {1,
       2,
       {u"xī ", u"ān "},
       {u"tiān ", u"ān ", u"mén "},
       {u"yī ", u"qīng ", u"èr ", u"chǔ "},
       u"zhōng "},
      {1, 1, {u"xī", u"ān"}, {u"tiān", u"ān", u"mén"}, {u"yī", u"qīng", u"èr", u"chǔ"}, u"zhōng"},
  };
  // Run the pairs twice over, each starting from the previous one's table.
  for (int round = 0; round < 2; ++round) {
    // The second round takes (0, 0) from a table left at (1, 1), so the step from the last pair
    // back to the first is covered too. A mark or space left behind by one pair shows up in the
    // next comparison.
    for (const auto& c : cases) {
      PrepareStyle(table, c.Flag0, c.flag1);
      const std::string pair = std::to_string(c.Flag0) + "," + std::to_string(c.flag1);
      EXPECT_EQ(WordOf<2>(table, u'西'), c.xian) << pair;
      EXPECT_EQ(WordOf<3>(table, u'天'), c.tiananmen) << pair;
      EXPECT_EQ(WordOf<4>(table, u'一'), c.yiqing) << pair;
      EXPECT_EQ(table.View(table[u'中'].Reading), c.zhong) << pair;
    }
  }
}

// Both sides must agree before a mark goes in: the last unit of a has to end open and the first
// unit of b has to begin open. fāng with àn fails on the first condition, xī with nán on the
// second.
TEST(PrepareStyle, DividingMarksFollowTheOpenLetterRules) {
  const struct {
    std::u16string a, b;
    bool marked;
  } cases[] = {
      {u"fāng", u"àn", false},      // ASCII g does not end open
      {u"fān\u0261", u"àn", true},  // script g does
      {u"xiān", u"àn", true},       // n ends open
      {u"xī", u"nán", false},       // n never begins open
      {u"xī", u"\u0144g", true},    // ń, ň and ǹ do
      {u"xī", u"\u0148g", true},    {u"xī", u"\u01F9g", true}, {u"xī", u"\u1E3F", true},
      {u"xī", u"\u0261a", false},  // script g never begins open
      {u"Xī", u"Ān", false},       // capitals are neither
      {u"xī", u"Ān", false},        {u"pà", u"ōu", true},      {u"ü", u"ê", true},
      {u"\u0251", u"\u0251", true}, {u"xī", u"", false},  // empty is neither
      {u"", u"ān", false},
  };
  for (const auto& c : cases) {
    CharTable table = LoadFixtureTable({.bi_lines = {u"西安," + c.a + u"," + c.b}});
    // The pair (0, 1) adds marks but no spaces, so the second syllable is either b itself or b
    // behind one mark: pà and ōu give "'ōu".
    PrepareStyle(table, 0, 1);
    const std::u16string expected = c.marked ? u"'" + c.b : c.b;
    EXPECT_EQ(WordOf<2>(table, u'西')[1], expected) << Show(c.a) << " " << Show(c.b);
  }
}

// The third syllable begins with a vowel here, yet gets the hyphen alone. The second and fourth
// still follow the dividing rule: ān ends in n and ēn begins open, so the last becomes "'ēn " with
// its closing space.
TEST(PrepareStyle, FourCharacterWordsGetTheHyphenAndNoMarkBeforeTheThirdSyllable) {
  CharTable table = LoadFixtureTable({.quad_lines = {u"一二三四,yī,èr,ān,ēn"}});
  PrepareStyle(table, 0, 2);
  const std::array<std::u16string, 4> expected = {u"yī", u"'èr", u"-ān", u"'ēn "};
  EXPECT_EQ(WordOf<4>(table, u'一'), expected);
}

// A last syllable that is empty or begins with a space must come through all six pairs as it was
// loaded. The # puts two words on one line, which are entries 0 and 1 under 儿. One table serves
// all the pairs, so a space wrongly trimmed under one pair would still be missing under the next.
TEST(PrepareStyle, ProtectedLastSyllablesAreNeverTrimmedOrAppendedTo) {
  CharTable table =
      LoadFixtureTable({.bi_lines = {u"儿子,ér, zi#儿女,ér,"}, .tri_lines = {u"儿童节, ,tóng,  "}});
  for (const auto& pair : {std::pair{0, 0}, std::pair{0, 1}, std::pair{1, 0}, std::pair{1, 1},
                           std::pair{1, 2}, std::pair{0, 2}}) {
    PrepareStyle(table, static_cast<std::uint8_t>(pair.first),
                 static_cast<std::uint8_t>(pair.second));
    EXPECT_EQ(WordOf<2>(table, u'儿', 0)[1], u" zi");
    EXPECT_EQ(WordOf<2>(table, u'儿', 1)[1], u"");
    EXPECT_EQ(WordOf<3>(table, u'儿')[2], u"  ");
    // A leading syllable has no such protection: a lone space trims to
    // nothing and comes back only where every syllable gets a space.
    const bool spaced = pair.first == 1 && pair.second != 1;
    EXPECT_EQ(WordOf<3>(table, u'儿')[0], spaced ? u" " : u"");
  }
}

// The mark comes from the dictionary line itself, and (1, 1) adds neither marks nor spaces, so the
// result shows the removal alone. The twelve letters all differ, so a lost, repeated or shifted
// unit is noticed.
TEST(PrepareStyle, TakingOffAMarkKeepsEveryUnitAfterIt) {
  CharTable table = LoadFixtureTable({.bi_lines = {u"西安,xī,'abcdefghijkl"}});
  PrepareStyle(table, 1, 1);
  EXPECT_EQ(WordOf<2>(table, u'西')[1], u"abcdefghijkl");
}

// A and U+3007 are listed with readings to show that preparation replaces them: A reads " " for
// (0, 0), "" for (0, 1) and "A" for (0, 2). U+4E00 has no line, and its two spaces stay even in a
// layout without spaces.
TEST(PrepareStyle, NonChineseRangesGetBlanksEmptyReadingsOrThemselves) {
  CharTable table = LoadFixtureTable({.char_lines = {u"A字字", u"\u3007líng", u"中zhōng"}});
  // Built by count, because a string made from a literal's pointer stops at the first U+0000 and
  // would equal the empty reading expected when flag1 is 1.
  const std::u16string nul(1, u'\0');
  const struct {
    std::uint8_t Flag0, flag1;
    char16_t code;
    std::u16string reading;
  } cases[] = {
      {0, 0, u'A', u" "},
      {0, 0, u'\u3000', u"  "},
      {0, 0, u'!', nul},
      {0, 0, u'\u3002', std::u16string(2, u'\0')},
      {0, 0, u'\uFF01', std::u16string(2, u'\0')},
      {0, 0, u'\t', u"\t"},
      {0, 0, u'\r', u"\r"},
      {0, 0, u'\0', nul},
      {0, 0, u'\u02FF', u" "},
      {0, 0, u'\u0300', u"  "},
      {0, 0, u'\u3007', u"  "},
      {0, 0, u'\u3400', u"  "},
      {0, 0, u'\uFEFF', u"  "},
      {0, 0, u'\uFF21', u"  "},
      {0, 1, u'A', u""},
      {0, 1, u'\u3000', u""},
      {1, 1, u'\uFF01', u""},
      {1, 1, u'\n', u""},
      {0, 1, u'\u4E00', u"  "},
      {1, 1, u'中', u"zhōng"},
      {0, 2, u'A', u"A"},
      {1, 2, u'\uFF21', u"\uFF21"},
      {0, 2, u'\u3002', u"\u3002"},
      {1, 2, u'\u3002', u"\u3002"},
      {1, 2, u'\t', u"\t"},
      {0, 2, u'\u3007', u"\u3007"},
      {0, 2, u'中', u"zhōng "},
      {1, 0, u'\uFF1F', std::u16string(2, u'\0')},
  };
  for (const auto& c : cases) {
    PrepareStyle(table, c.Flag0, c.flag1);
    EXPECT_EQ(table.View(table[c.code].Reading), c.reading)
        << int{c.Flag0} << "," << int{c.flag1} << " U+" << std::hex << int{c.code};
  }
}

// The space is added once per listing, so 乙, listed twice, reads "b  ". 甲 gets one space from its
// listing and one from the walk, which gives "jiǎ  ". Going from (1, 0) to (0, 1) must take off
// both spaces, not just one.
TEST(PrepareStyle, ListedOneUnitReadingsGetOneSpacePerEntry) {
  // "!" and 了 are listed once, 乙 twice; 甲 is listed, but a later line
  // gives it a longer reading, which the walk over the table styles too.
  CharTable table =
      LoadFixtureTable({.char_lines = {u"!x", u"了a", u"乙b", u"乙b", u"甲c", u"甲jiǎ"}});
  const struct {
    std::uint8_t Flag0, flag1;
    std::u16string bang, le, yi, jia;
  } cases[] = {
      {0, 2, u"!", u"a ", u"b  ", u"jiǎ  "},
      {1, 2, u"! ", u"a ", u"b  ", u"jiǎ  "},
      {0, 0, std::u16string(1, u'\0'), u"a ", u"b  ", u"jiǎ  "},
      {1, 0, std::u16string(1, u'\0'), u"a ", u"b  ", u"jiǎ  "},
      {0, 1, u"", u"a", u"b", u"jiǎ"},
      {1, 1, u"", u"a", u"b", u"jiǎ"},
  };
  for (const auto& c : cases) {
    PrepareStyle(table, c.Flag0, c.flag1);
    const std::string pair = std::to_string(c.Flag0) + "," + std::to_string(c.flag1);
    EXPECT_EQ(table.View(table[u'!'].Reading), c.bang) << pair;
    EXPECT_EQ(table.View(table[u'了'].Reading), c.le) << pair;
    EXPECT_EQ(table.View(table[u'乙'].Reading), c.yi) << pair;
    EXPECT_EQ(table.View(table[u'甲'].Reading), c.jia) << pair;
  }
  // A listed code in a written range trims to empty and gets one space.
  CharTable blanks = LoadFixtureTable({.char_lines = {u"\u3000x", u"Ax"}});
  PrepareStyle(blanks, 0, 0);
  // Without a listing U+3000 would read as two spaces for this pair, so the single space shows
  // that the listing was applied.
  EXPECT_EQ(blanks.View(blanks[u'\u3000'].Reading), u" ");
  EXPECT_EQ(blanks.View(blanks[u'A'].Reading), u" ");
  PrepareStyle(blanks, 1, 2);
  EXPECT_EQ(blanks.View(blanks[u'A'].Reading), u"A ");
}

TEST(PrepareStyle, ResultDoesNotDependOnThePairPreparedBefore) {
  DictionarySpec tables = Examples();
  // Adds a listed one-unit reading and words filed under U+3007, whose own reading is rewritten by
  // range, so that the snapshots cover those paths as well.
  tables.char_lines.push_back(u"乙b");
  tables.bi_lines.push_back(u"\u3007一,líng,yī#\u3007\u3007,líng,líng");
  CharTable table = LoadFixtureTable(tables);
  PrepareStyle(table, 0, 0);
  const std::vector<std::u16string> first = Snapshot(table);
  EXPECT_EQ(WordOf<2>(table, u'\u3007')[1], u"yī ");  // words under U+3007 are styled too
  PrepareStyle(table, 1, 2);
  // Makes sure the pair in between really changed the table; otherwise the final comparison would
  // prove nothing.
  EXPECT_NE(Snapshot(table), first);
  PrepareStyle(table, 2, 0);  // names no layout: nothing changes
  PrepareStyle(table, 0, 3);
  PrepareStyle(table, 0, 0);
  EXPECT_EQ(Snapshot(table), first);

  // Strip, any style, strip again gives back the first stripped table.
  StripStyleMarks(table);
  const std::vector<std::u16string> stripped = Snapshot(table);
  // The passes run directly on a stripped table, and stripping must undo each one completely. The
  // strip at the end of each turn also gives the next pass a bare table.
  for (auto pass : {StyleWordsSpaced, StyleWordsUnspaced, StyleSyllablesSpaced}) {
    pass(table);
    StripStyleMarks(table);
    EXPECT_EQ(Snapshot(table), stripped);
  }
}

// The table is styled with (1, 0) first, so stripping it before refusing the pair would show. (0,
// 3) and (255, 1) each have just one flag out of range, so both flags have to be checked.
TEST(PrepareStyle, APairThatNamesNoLayoutLeavesTheTable) {
  CharTable table = LoadFixtureTable(Examples());
  PrepareStyle(table, 1, 0);
  const std::vector<std::u16string> before = Snapshot(table);
  for (const auto& pair : {std::pair{2, 0}, std::pair{0, 3}, std::pair{255, 1}}) {
    PrepareStyle(table, static_cast<std::uint8_t>(pair.first),
                 static_cast<std::uint8_t>(pair.second));
    EXPECT_EQ(Snapshot(table), before);
  }
}

// The hyphen and the closing space go on unconditionally and pile up. The dividing mark does not,
// since after the first pass the syllable begins with the mark and no longer with an open letter.
// A pass therefore needs a stripped table.
TEST(StylePasses, RunTwiceWithoutStrippingTheyAddTheirMarksTwice) {
  CharTable table = LoadFixtureTable(Examples());
  StripStyleMarks(table);
  StyleWordsSpaced(table);
  StyleWordsSpaced(table);
  const std::array<std::u16string, 4> twice = {u"yī", u"qīng", u"--èr", u"chǔ  "};
  EXPECT_EQ(WordOf<4>(table, u'一'), twice);
  EXPECT_EQ(WordOf<2>(table, u'西')[1], u"'ān  ");  // the mark is not doubled
}

}  // namespace
}  // namespace tolvi
