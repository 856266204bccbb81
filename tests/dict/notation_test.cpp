// Notations: the syllable tables, the folder conversion and what the
// engine's style passes make of each notation.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <tolvi/pinyin.h>

#include "dictionary/reader.h"
#include "tests/dictionary_fixture.h"
#include "tools/dict/dict_tool.h"
#include "tools/dict/notation.h"
#include "tools/dict/text_rules.h"

namespace tolvi::dict {
namespace {

using fixtures::DictionarySpec;
using fixtures::FixtureDictionary;
using fixtures::TempFolder;
using fixtures::Utf16LeBytes;

// An empty optional becomes "(none)", so a refused conversion can stand in the expected column of
// a table like any other text.
std::string Utf8(const std::optional<std::u16string>& text) {
  return text ? EncodeUtf8(*text) : "(none)";
}

// Each row takes one tone-marked syllable through the four notations. The rows cover the spellings
// where letters and sounds part ways: jū and xué write u but take ㄩ in Zhuyin, zhī and sì lose
// their i there (ㄓ, ㄙˋ), and liù and lún gain a vowel the spelling leaves out (ㄌㄧㄡˋ, ㄌㄨㄣˊ).
TEST(NotationSyllable, WritesEachNotationByTable) {
  struct Case {
    const char16_t* marks;
    // The tone digit goes at the end, with 5 for a syllable without a mark: de gives de5.
    const char* numbers;
    // Only the tone goes. The dots of ü and the hat of ê belong to the letter and stay, so lǜ
    // gives lü and ế gives ê.
    const char* none;
    // The first tone has no sign (ㄓㄨㄥ), tones 2 to 4 put theirs at the end, and the neutral tone
    // puts its dot in front (˙ㄉㄜ).
    const char* zhuyin;
    // One plain letter, even where the initial sound takes two: zhōng gives z, not zh, and ê gives
    // e.
    const char* initials;
  };
  const Case cases[] = {
      {u"zhōng", "zhong1", "zhong", "ㄓㄨㄥ", "z"},
      {u"guó", "guo2", "guo", "ㄍㄨㄛˊ", "g"},
      {u"hǎo", "hao3", "hao", "ㄏㄠˇ", "h"},
      {u"de", "de5", "de", "˙ㄉㄜ", "d"},
      {u"lǜ", "lü4", "lü", "ㄌㄩˋ", "l"},
      {u"nüè", "nüe4", "nüe", "ㄋㄩㄝˋ", "n"},
      {u"jū", "ju1", "ju", "ㄐㄩ", "j"},  // u after j is ü
      {u"qióng", "qiong2", "qiong", "ㄑㄩㄥˊ", "q"},
      {u"xué", "xue2", "xue", "ㄒㄩㄝˊ", "x"},
      {u"zhī", "zhi1", "zhi", "ㄓ", "z"},
      {u"sì", "si4", "si", "ㄙˋ", "s"},
      {u"yī", "yi1", "yi", "ㄧ", "y"},
      {u"yǒng", "yong3", "yong", "ㄩㄥˇ", "y"},
      {u"yuán", "yuan2", "yuan", "ㄩㄢˊ", "y"},
      {u"wǒ", "wo3", "wo", "ㄨㄛˇ", "w"},
      {u"liù", "liu4", "liu", "ㄌㄧㄡˋ", "l"},
      {u"guì", "gui4", "gui", "ㄍㄨㄟˋ", "g"},
      {u"lún", "lun2", "lun", "ㄌㄨㄣˊ", "l"},
      {u"bō", "bo1", "bo", "ㄅㄛ", "b"},
      {u"ér", "er2", "er", "ㄦˊ", "e"},
      {u"ǎi", "ai3", "ai", "ㄞˇ", "a"},
      {u"ê", "ê5", "ê", "˙ㄝ", "e"},
      {u"ế", "ê2", "ê", "ㄝˊ", "e"},
      {u"ḿ", "m2", "m", "ㄇˊ", "m"},
      {u"ňg", "ng3", "ng", "ㄫˇ", "n"},
      {u"hm", "hm5", "hm", "˙ㄏㄇ", "h"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(EncodeUtf8(c.marks));
    EXPECT_EQ(Utf8(ConvertSyllable(c.marks, Notation::kNumbers)), c.numbers);
    EXPECT_EQ(Utf8(ConvertSyllable(c.marks, Notation::kNone)), c.none);
    EXPECT_EQ(Utf8(ConvertSyllable(c.marks, Notation::kZhuyin)), c.zhuyin);
    EXPECT_EQ(Utf8(ConvertSyllable(c.marks, Notation::kInitials)), c.initials);
  }
}

// Input is held to the same rule whatever the target. Even kNone and kInitials, which could make
// something of "zhong1" or "Zhōng" by dropping characters, must return nothing. The inputs fail as
// empty, with a digit, with a capital, as no syllable, with the mark on the wrong vowel and with v
// for ü.
TEST(NotationSyllable, RefusesWhatIsNotToneMarkedPinyin) {
  for (const char16_t* bad : {u"", u"zhong1", u"Zhōng", u"gwó", u"haǒ", u"lv"}) {
    for (const Notation notation : kNotations) {
      EXPECT_FALSE(ConvertSyllable(bad, notation).has_value())
          << EncodeUtf8(bad) << " in " << NotationName(notation);
    }
  }
}

TEST(NotationSyllable, NumbersBackToMarks) {
  struct Case {
    const char16_t* numbers;
    const char* marks;
  };
  // The mark's place has to be worked out, since the digit doesn't show it: liu4 and gui4 take it
  // on their last vowel (liù, guì), and ng2 takes it on the n. Tone 5 adds no mark, so hm5 is just
  // hm.
  const Case cases[] = {
      {u"zhong1", "zhōng"}, {u"lü4", "lǜ"}, {u"de5", "de"},  {u"ng2", "ńg"},
      {u"ê4", "ề"},        {u"hm5", "hm"}, {u"liu4", "liù"}, {u"gui4", "guì"},
      // Not Mandarin, no tone digit, a digit out of range, no precomposed
      // letter for the tone, ü spelled v, capitals.
      {u"gwo2", "(none)"}, {u"zhong", "(none)"}, {u"zhong0", "(none)"}, {u"zhong6", "(none)"},
      {u"m1", "(none)"},   {u"ê3", "(none)"},    {u"lv4", "(none)"},    {u"Zhong1", "(none)"},
      {u"1", "(none)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8(MarksFromNumbers(c.numbers)), c.marks) << EncodeUtf8(c.numbers);
  }
}

// Every reading and syllable of the shipped dictionary, each once.
std::set<std::u16string> ShippedSyllables() {
  std::set<std::u16string> syllables;
  const std::filesystem::path folder = TOLVI_SHIPPED_DICTIONARY;
  // The first name in kLibFileNames has to be the character file, because index 0 selects the
  // parser for lines with a single reading.
  for (std::size_t f = 0; f < kLibFileNames.size(); ++f) {
    const DictionaryLines lines = ReadDictionaryFile(folder / kLibFileNames[f]);
    for (const std::u16string_view line : lines.lines) {
      if (f == 0) {
        // The reading runs from the second code unit to the first space: in "好hǎo 好的好" the space
        // is at 4, so three units are taken. Without a space, npos - 1 is a huge count that substr
        // cuts to the end of the line. An empty line would throw, since position 1 lies past its
        // end.
        syllables.emplace(line.substr(1, line.find(u' ', 1) - 1));
        continue;
      }
      std::size_t start = 0;
      std::size_t field = 0;
      // The <= lets a line that ends in a comma yield one last empty field. It enters the set as
      // an empty syllable, which the conversion test then refuses instead of passing over it.
      while (start <= line.size()) {
        std::size_t end = line.find_first_of(u"#,", start);
        if (end == std::u16string_view::npos) end = line.size();
        // Field 0 of an item is the word itself; the syllables follow it.
        if (field > 0) syllables.emplace(line.substr(start, end - start));
        // A '#' starts a new item, so the count returns to 0. "西安,xī,ān#西门,xī,mén" numbers its
        // fields 0, 1, 2, 0, 1, 2, and 西门 is not mistaken for a syllable.
        field = end < line.size() && line[end] == u'#' ? 0 : field + 1;
        start = end + 1;
      }
    }
  }
  return syllables;
}

TEST(NotationSyllable, EverySyllableOfTheShippedDictionary) {
  const std::set<std::u16string> syllables = ShippedSyllables();
  // A floor on the count keeps the loop below from passing on a set that is empty or nearly so.
  ASSERT_GT(syllables.size(), 1000u);
  // Maps each Zhuyin form to the syllable that first produced it.
  std::map<std::u16string, std::u16string> by_zhuyin;
  for (const std::u16string& syllable : syllables) {
    SCOPED_TRACE(EncodeUtf8(syllable));
    // Numbers and marks convert into each other without loss.
    const std::optional<std::u16string> numbers = ConvertSyllable(syllable, Notation::kNumbers);
    // ASSERT and not EXPECT, because the next line dereferences the optional.
    ASSERT_TRUE(numbers.has_value());
    EXPECT_EQ(Utf8(MarksFromNumbers(*numbers)), EncodeUtf8(syllable));
    // Every syllable has a Zhuyin form, and no two share one.
    const std::optional<std::u16string> zhuyin = ConvertSyllable(syllable, Notation::kZhuyin);
    ASSERT_TRUE(zhuyin.has_value());
    // emplace leaves an existing entry alone and returns its position, so on a clash `other` still
    // names the earlier syllable for the message.
    const auto [other, fresh] = by_zhuyin.emplace(*zhuyin, syllable);
    EXPECT_TRUE(fresh) << "same Zhuyin as " << EncodeUtf8(other->second);
    // These two notations lose information, and many syllables share one result, so neither a way
    // back nor uniqueness can be asked of them.
    for (const Notation notation : {Notation::kNone, Notation::kInitials}) {
      EXPECT_TRUE(ConvertSyllable(syllable, notation).has_value()) << NotationName(notation);
    }
  }
}

// The entries are picked for the tests below: a reading with more text after it (好), a syllable
// without a tone mark (们), two items on one line (西安#西门), ü (女儿), syllables that open with a vowel
// inside a word (西安, 天安门, 偶尔) and a four-character word. Changing one changes expected texts in
// several tests.
DictionarySpec SmallDictionary() {
  DictionarySpec tables;
  tables.char_lines = {u"我wǒ", u"好hǎo 好的好", u"安ān", u"们men"};
  tables.bi_lines = {u"西安,xī,ān#西门,xī,mén", u"女儿,nǚ,ér", u"偶尔,ǒu,ěr"};
  tables.tri_lines = {u"天安门,tiān,ān,mén"};
  tables.quad_lines = {u"一清二楚,yī,qīng,èr,chǔ"};
  return tables;
}

std::vector<std::u16string> FileLines(const std::filesystem::path& file) {
  const DictionaryLines lines = ReadDictionaryFile(file);
  // Copies the lines into strings of their own, so the result outlives `lines`.
  return {lines.lines.begin(), lines.lines.end()};
}

TEST(NotationFolder, RewritesReadingsAndSyllablesLineForLine) {
  const FixtureDictionary source(SmallDictionary());
  TempFolder target;
  ConvertDictionaryFolder(source.path(), target.path() / "numbers", Notation::kNumbers);
  const std::filesystem::path out = target.path() / "numbers";
  // The rest of a Char.lib line after its reading is kept as it is.
  EXPECT_EQ(FileLines(out / "Char.lib"),
            (std::vector<std::u16string>{u"我wo3", u"好hao3 好的好", u"安an1", u"们men5"}));
  // Both items of the first line are converted, while the words, commas and '#' stay where they
  // were.
  EXPECT_EQ(FileLines(out / "BiChar.lib"),
            (std::vector<std::u16string>{u"西安,xi1,an1#西门,xi1,men2", u"女儿,nü3,er2",
                                         u"偶尔,ou3,er3"}));
  EXPECT_EQ(FileLines(out / "QuadrChar.lib"),
            (std::vector<std::u16string>{u"一清二楚,yi1,qing1,er4,chu3"}));
}

// Each case spoils the sound dictionary in one place, so the error reported can only come from
// that place.
TEST(NotationFolder, FailsWithFileAndLineAndWritesNothing) {
  struct Case {
    DictionarySpec tables;
    std::string file_and_line;
    std::string fault;
  };
  DictionarySpec bad_reading = SmallDictionary();
  bad_reading.char_lines[2] = u"安an1";
  DictionarySpec bad_syllable = SmallDictionary();
  // The fault sits in the second item of the line, which shows that checking doesn't stop after
  // the first.
  bad_syllable.bi_lines[1] = u"女儿,nǚ,ér#儿子,ér,Zi";
  DictionarySpec short_item = SmallDictionary();
  // A three-character word with two syllables: each one is valid, but the count is wrong.
  short_item.tri_lines = {u"天安门,tiān,ān"};
  const Case cases[] = {
      {bad_reading, "Char.lib: line 3", "'an1' is not valid toned Pinyin"},
      {bad_syllable, "BiChar.lib: line 2", "'Zi' is not valid toned Pinyin"},
      {short_item, "TriChar.lib: line 1", "item 1 needs 3 syllables, has 2"},
  };
  for (const Case& c : cases) {
    const FixtureDictionary source(c.tables);
    TempFolder target;
    try {
      ConvertDictionaryFolder(source.path(), target.path() / "out", Notation::kZhuyin);
      // ADD_FAILURE records the missing error without leaving the test, so the folder check below
      // and the remaining cases still run.
      ADD_FAILURE() << "no error for " << c.file_and_line;
    } catch (const DictionaryError& error) {
      const std::string message = error.what();
      EXPECT_NE(message.find(c.file_and_line), std::string::npos) << message;
      EXPECT_NE(message.find(c.fault), std::string::npos) << message;
    }
    // This holds for the TriChar.lib case too, where two sound files come before the faulty one:
    // no partial result may stay behind.
    EXPECT_FALSE(std::filesystem::exists(target.path() / "out"));
  }
}

// Status 0 is success, 2 a command that is wrong as given, and 1 a source folder that can't be
// converted.
TEST(NotationFolder, CommandLine) {
  const FixtureDictionary source(SmallDictionary());
  TempFolder target;
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* message;
  };
  const std::string src = source.path().string();
  const std::string dst = (target.path() / "out").string();
  // The rows run in order and share dst. The first fills it with Zhuyin, the second writes
  // initials over that, and the last row relies on finding those initials, so a new row that
  // succeeds in writing to dst must not come between them. The "/." row names the source by a
  // different string, so comparing the two arguments as text would not catch it.
  const Case cases[] = {
      {{"notation", "--to", "zhuyin", src, dst}, 0, ""},
      {{"notation", "--to=initials", src, dst}, 0, ""},
      {{"notation", "--to", "pinyin", src, dst}, 2,
       "unknown notation 'pinyin' (use numbers, none, zhuyin or initials)"},
      {{"notation", src, dst}, 2, "usage:"},
      {{"notation", "--to", "none", src}, 2, "usage:"},
      {{"notation", src, dst, "--to"}, 2, "--to needs a notation"},
      {{"notation", "--to=", src, dst}, 2, "--to needs a notation"},
      {{"notation", "--to", "none", (target.path() / "missing").string(), dst}, 1,
       "missing: no such folder"},
      // Writing over the source would lose its tone marks.
      {{"notation", "--to", "numbers", src, src + "/."}, 2, "are the same folder"},
      // dst now holds initials, from which no other notation can be made.
      {{"notation", "--to", "numbers", dst, src + "-numbers"}, 1,
       "is written in initials, not in tone marks"},
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(RunDictTool(c.args, out, err), c.status) << c.args[2];
    // An empty message is found in any text, so the rows that succeed are judged by status alone.
    EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
  }
}

// A folder that tolvi-dict notation wrote is sound in its notation: check
// finds that by itself or is told it, and a fault in it is still found.
TEST(NotationFolder, CheckTakesEachNotationsSyllables) {
  const FixtureDictionary source(SmallDictionary());
  TempFolder target;
  for (const Notation notation : kNotations) {
    const std::string name = NotationName(notation);
    const std::filesystem::path folder = target.path() / name;
    ConvertDictionaryFolder(source.path(), folder, notation);
    EXPECT_TRUE(CheckDictionaryFolder(folder, notation).empty()) << name;
    // "none" holds toneless syllables, which are sound tone-marked ones too.
    EXPECT_EQ(FolderNotation(folder),
              notation == Notation::kNone ? std::nullopt : std::optional<Notation>(notation));
    std::ostringstream out, err;
    // Run without --notation, so the tool has to work out the notation for itself.
    EXPECT_EQ(RunDictTool({"check", folder.string()}, out, err), 0) << err.str();
    if (notation != Notation::kNone) {
      EXPECT_NE(out.str().find("no problem found (syllables in " + name + ")"), std::string::npos)
          << out.str();
    }
  }
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* message;
  };
  const std::string numbers = (target.path() / "numbers").string();
  // These rows read the numbers folder left by the loop above. The stated notation wins over the
  // detected one: told "marks" or "zhuyin", check reports wo3, the first reading in Char.lib.
  // "marks" is a valid name here, though the notation command doesn't offer it as a target.
  const Case cases[] = {
      {{"check", numbers, "--notation", "numbers"}, 0, ""},
      {{"check", numbers, "--notation", "marks"}, 1, "'wo3' is not valid toned Pinyin"},
      {{"check", numbers, "--notation=zhuyin"}, 1, "'wo3' is not a syllable written in zhuyin"},
      {{"check", numbers, "--notation", "pinyin"}, 2,
       "unknown notation 'pinyin' (use marks, numbers, none, zhuyin or initials)"},
      {{"check", numbers, "--notation"}, 2, "--notation needs a notation"},
  };
  for (const Case& c : cases) {
    std::ostringstream out, err;
    EXPECT_EQ(RunDictTool(c.args, out, err), c.status) << c.args.back() << err.str();
    EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
  }
  // A slip in a numbers folder is named in that notation.
  TempFolder faulty;
  ConvertDictionaryFolder(source.path(), faulty.path() / "n", Notation::kNumbers);
  // Only Char.lib is replaced, and hao9 is its only fault, a tone digit beyond 5. The other three
  // files stay as converted, so exactly one problem is due.
  fixtures::WriteBytes(faulty.path() / "n" / "Char.lib",
                       Utf16LeBytes(u"我wo3\r\n好hao9 好的好\r\n安an1\r\n们men5"));
  const std::vector<Problem> problems = CheckDictionaryFolder(faulty.path() / "n", Notation::kNumbers);
  // Stops here on a wrong count, since problems[0] is read next.
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].line, 2u);
  EXPECT_NE(problems[0].fault.find("'hao9' is not a syllable written in numbers"), std::string::npos)
      << problems[0].fault;
}

// What the style passes make of each notation: the dividing mark goes only
// between letters that end and begin open (so never after a tone digit and
// never in Zhuyin), the hyphen of a four-character word always, and the
// sentence capitals only on letters.
TEST(NotationFolder, StylePassesOnEachNotation) {
  const FixtureDictionary source(SmallDictionary());
  TempFolder target;
  // Three sentences without spaces, so word borders can only come from the dictionary. Capitals
  // appear after each 。, while the opening word stays lower-case: "xi'an hao 。Ou'er".
  const std::u16string text = u"西安好。偶尔天安门。女儿一清二楚";
  struct Case {
    Notation notation;
    const char* readings;  // words joined, sentence capitals
    const char* inline_words;
    const char* syllables;  // every syllable apart
  };
  // With kNone the mark goes in after a vowel (xi'an) and also after n (tian'anmen, nü'er).
  // Initials follow the same letters: o'e and n'e get a mark, but xa and tam get none, because x
  // and t do not end open.
  const Case cases[] = {
      {Notation::kNumbers, "xi1an1 hao3 。Ou3er3 tian1an1men2 。Nü3er2 yi1qing1-er4chu3 ",
       "西安xi1an1好hao3。偶尔ou3er3天安门tian1an1men2。女儿nü3er2一清二楚yi1qing1-er4chu3",
       "xi1 an1 hao3 。Ou3 er3 tian1 an1 men2 。Nü3 er2 yi1 qing1 er4 chu3 "},
      {Notation::kNone, "xi'an hao 。Ou'er tian'anmen 。Nü'er yiqing-erchu ",
       "西安xi'an好hao。偶尔ou'er天安门tian'anmen。女儿nü'er一清二楚yiqing-erchu",
       "xi an hao 。Ou er tian an men 。Nü er yi qing er chu "},
      {Notation::kZhuyin,
       "ㄒㄧㄢ ㄏㄠˇ 。ㄡˇㄦˇ ㄊㄧㄢㄢㄇㄣˊ 。ㄋㄩˇㄦˊ ㄧㄑㄧㄥ-ㄦˋㄔㄨˇ ",
       "西安ㄒㄧㄢ好ㄏㄠˇ。偶尔ㄡˇㄦˇ天安门ㄊㄧㄢㄢㄇㄣˊ。女儿ㄋㄩˇㄦˊ一清二楚ㄧㄑㄧㄥ-ㄦˋㄔㄨˇ",
       "ㄒㄧ ㄢ ㄏㄠˇ 。ㄡˇ ㄦˇ ㄊㄧㄢ ㄢ ㄇㄣˊ 。ㄋㄩˇ ㄦˊ ㄧ ㄑㄧㄥ ㄦˋ ㄔㄨˇ "},
      {Notation::kInitials, "xa h 。O'e tam 。N'e yq-ec ",
       "西安xa好h。偶尔o'e天安门tam。女儿n'e一清二楚yq-ec",
       "x a h 。O e t a m 。N e y q e c "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(NotationName(c.notation));
    const std::filesystem::path folder = target.path() / NotationName(c.notation);
    ConvertDictionaryFolder(source.path(), folder, c.notation);
    // The engine reads its dictionary from the folder just converted, so the notation reaches it
    // through the files alone.
    Pinyin pinyin(folder);
    // Every call gets a fresh copy, so whatever one call does to its argument can't affect the
    // next.
    std::u16string copy = text;
    // The pair 0, 2 replaces words by joined readings, 0, 1 keeps the characters and puts each
    // reading behind its word, and 1, 2 sets every syllable apart. value() throws if there is no
    // result, which fails the test.
    EXPECT_EQ(EncodeUtf8(pinyin.ChangeText(copy, 0, 2).value()), c.readings);
    copy = text;
    EXPECT_EQ(EncodeUtf8(pinyin.ChangeText(copy, 0, 1).value()), c.inline_words);
    copy = text;
    EXPECT_EQ(EncodeUtf8(pinyin.ChangeText(copy, 1, 2).value()), c.syllables);
  }
}

}  // namespace
}  // namespace tolvi::dict
