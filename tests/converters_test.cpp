// The six layouts through the Pinyin class, on small fixture dictionaries.

#include <gtest/gtest.h>
#include <tolvi/pinyin.h>

#include "tests/dictionary_fixture.h"

namespace tolvi {
namespace {

using fixtures::DictionarySpec;
using fixtures::FixtureDictionary;
using fixtures::Show;

struct Case {
  const char* name;
  // With 0 the syllables of a word stay together, with 1 they are written apart; the layout itself
  // depends on flag1, where 0 is annotated, 1 inline and 2 readings only.
  std::uint8_t Flag0;
  std::uint8_t flag1;
  std::u16string text;
  std::u16string result;
  std::u16string text_after;  // what the caller's variable holds afterwards
};

// ChangeText writes into the string it is given, so the row's text is copied first and the copy
// compared afterwards. Without a result the ASSERT leaves only this helper, so the caller's loop
// still runs the next row.
void Check(Pinyin& pinyin, const Case& c) {
  std::u16string text = c.text;
  const std::optional<std::u16string> result = pinyin.ChangeText(text, c.Flag0, c.flag1);
  ASSERT_TRUE(result.has_value()) << c.name;
  EXPECT_EQ(*result, c.result) << c.name << ": " << Show(*result);
  EXPECT_EQ(text, c.text_after) << c.name << ": " << Show(text);
}

// Two U+0000 units that many rows expect at the end of the caller's text. The count constructor is
// needed because a string built from a literal pointer would end at the first zero.
const std::u16string kGuards(2, u'\0');

// Built once, on first use. Several entries are chosen for their shape: 两 has a seven-letter
// reading, the second syllable of 花儿 begins with a space, and the syllables of 一二三四 have seven
// letters each.
const DictionarySpec& Sentences() {
  static const DictionarySpec tables{
      .char_lines = {u"我wǒ", u"爱ài", u"人rén", u"好hǎo", u"花huā", u"两zhuàngr"},
      .bi_lines = {u"中国,zhōng,guó", u"谢谢,xiè,xie", u"花儿,huā, r", u"A中,ā,zhōng"},
      .quad_lines = {u"一二三四,aaaaaaa,bbbbbbb,ccccccc,ddddddd"},
  };
  return tables;
}

// Reading line and character line must fill the same columns, a Hanzi counting two. Under the
// eight columns of zhōngguó, 中国 takes four and gets two blanks on each side, then one blank as
// separator.
TEST(AnnotatedLayout, LaysOutTheWorkedSentence) {
  FixtureDictionary dictionary(Sentences());
  Pinyin pinyin(dictionary.path());
  const std::u16string text = u"我爱中国\u3002\r\n谢谢";
  const Case cases[] = {
      {"by word", 0, 0, text, u"wǒ ài zhōngguó   \r\n我 爱   中国   \u3002\r\nxièxie \r\n 谢谢  ",
       text + kGuards},
      {"by syllable", 1, 0, text,
       u"wǒ ài zhōng guó   \r\n我 爱   中   国 \u3002\r\nxiè xie \r\n 谢  谢 ",
       u"我 爱   中   国 \u3002\r\n 谢  谢 "},
      {"empty, by word", 0, 0, u"", u"", kGuards},
      {"empty, by syllable", 1, 0, u"", u"", kGuards},
  };
  for (const Case& c : cases) Check(pinyin, c);

  // Set after the loop because it changes the object the rows above share. 我 and 爱 use 3 columns
  // each and 中国 needs 9, together 15, so the line breaks before the word; 9 plus 2 for the full
  // stop then fits 11 exactly.
  pinyin.CharNum(11);
  Check(pinyin, {"wrapped at 11", 0, 0, text,
                 u"wǒ ài \r\n我 爱 \r\nzhōngguó   \r\n  中国   \u3002\r\nxièxie \r\n 谢谢  ",
                 text + kGuards});
}

TEST(AnnotatedLayout, CentresCharactersUnderTheirReadings) {
  FixtureDictionary dictionary(Sentences());
  Pinyin pinyin(dictionary.path());
  pinyin.CharNum(200);
  const std::u16string nul(1, u'\0');
  // The 30-unit row is 4 times 7 letters, a hyphen and a closing blank; below it 11 blanks, four
  // Hanzi of two columns and 11 blanks make 30 again. An odd remainder puts the larger part in
  // front: 7 letters over 两 leave 5, split 3 and 2.
  const Case cases[] = {
      {"eight-unit reading", 0, 0, u"两", u"zhuàngr \r\n   两   ", u"两" + kGuards},
      {"30 units over four characters", 0, 0, u"一二三四",
       u"aaaaaaabbbbbbb-cccccccddddddd \r\n" + std::u16string(11, u' ') + u"一二三四" +
           std::u16string(11, u' '),
       u"一二三四" + kGuards},
      {"narrow character inside a word", 0, 0, u"A中", u"āzhōng \r\n A中  ", u"A中" + kGuards},
      {"Latin letters", 0, 0, u"abc de", u"      \r\nabc de", u"abc de" + kGuards},
      {"U+0000 arms a capital", 0, 0, u"我" + nul + u"爱", u"wǒ  Ài \r\n我 " + nul + u"爱 ",
       u"我" + nul + u"爱" + kGuards},
      {"full stop between Hanzi", 0, 0, u"我.爱\u3002我", u"wǒ  Ài   Wǒ \r\n我 .爱 \u3002我 ",
       u"我.爱\u3002我" + kGuards},
      {"indented by ideographic spaces", 1, 0, u"\u3000\u3000我", u"    Wǒ \r\n\u3000\u3000我 ",
       u"\u3000\u3000我 "},
      {"space-led last syllable, by word", 0, 0, u"花儿人", u"huā rrén \r\n 花   人 ",
       u"花儿人" + kGuards},
      {"space-led last syllable, by syllable", 1, 0, u"花儿人", u"huā rén \r\n 花  人 ",
       u" 花  人 "},
  };
  for (const Case& c : cases) Check(pinyin, c);
}

TEST(InlineLayout, WritesReadingsAfterWordsOrCharacters) {
  FixtureDictionary dictionary(Sentences());
  Pinyin pinyin(dictionary.path());
  // Non-empty input leaves the caller's string empty here, unlike in the other two layouts. A
  // Hanzi or Hangul character without a reading is followed by two spaces, while punctuation,
  // Latin letters and surrogate pairs pass through with nothing added.
  const Case cases[] = {
      {"by word", 0, 1, u"中国人\uFF0C", u"中国zhōngguó人rén\uFF0C", u""},
      {"by syllable", 1, 1, u"中国人\uFF0C", u"中zhōng国guó人rén\uFF0C", u""},
      {"four characters, by word", 0, 1, u"一二三四", u"一二三四aaaaaaabbbbbbb-cccccccddddddd",
       u""},
      {"four characters, by syllable", 1, 1, u"一二三四", u"一aaaaaaa二bbbbbbb三ccccccc四ddddddd",
       u""},
      {"space-led last syllable, by word", 0, 1, u"花儿人", u"花huā人rén", u""},
      {"space-led last syllable, by syllable", 1, 1, u"花儿人", u"花huā人rén", u""},
      {"no reading: two spaces", 0, 1, u"字", u"字  ", u""},
      {"a reading longer than its record holds", 0, 1, u"两好", u"两zhuàngr好hǎo", u""},
      {"Hangul, no reading: two spaces", 1, 1, u"한", u"한  ", u""},
      // Blanks between the halves of a surrogate pair would split it.
      {"surrogate pair, by word", 0, 1, u"我😀爱", u"我wǒ😀爱ài", u""},
      {"surrogate pair, by syllable", 1, 1, u"我😀爱", u"我wǒ😀爱ài", u""},
      {"unchanged characters", 1, 1, u"a b\r\n\tc.\u3002", u"a b\r\n\tc.\u3002", u""},
      {"empty", 0, 1, u"", u"", kGuards},
  };
  for (const Case& c : cases) Check(pinyin, c);
}

// A capital follows an indent or a full stop: the indented 中国 becomes Zhōngguó, the same word
// without indent stays in lower case. Each reading ends with one space, and the caller's string
// keeps the input with the guards behind it.
TEST(ReadingsLayout, WritesReadingsWithSentenceCapitals) {
  FixtureDictionary dictionary(Sentences());
  Pinyin pinyin(dictionary.path());
  const std::u16string text = u"\u3000\u3000中国人\u3002好";
  const Case cases[] = {
      {"by word", 0, 2, text, u"\u3000\u3000Zhōngguó rén \u3002Hǎo ", text + kGuards},
      {"by syllable", 1, 2, text, u"\u3000\u3000Zhōng guó rén \u3002Hǎo ", text + kGuards},
      {"not indented", 0, 2, u"中国", u"zhōngguó ", u"中国" + kGuards},
      {"space-led last syllable, by word", 0, 2, u"花儿人", u"huā rrén ", u"花儿人" + kGuards},
      {"space-led last syllable, by syllable", 1, 2, u"花儿人", u"huā rén ", u"花儿人" + kGuards},
      {"Latin text", 1, 2, u"ok. fine\r\n next", u"ok. Fine\r\n Next",
       u"ok. fine\r\n next" + kGuards},
      // A character without a reading stands for itself, whatever it is.
      {"no reading", 0, 2, u"字", u"字", u"字" + kGuards},
      {"a reading longer than its record holds", 1, 2, u"两好", u"zhuàngr hǎo ",
       u"两好" + kGuards},
      {"surrogate pair, by word", 0, 2, u"我😀爱", u"wǒ 😀ài ", u"我😀爱" + kGuards},
      {"surrogate pair, by syllable", 1, 2, u"我😀爱", u"wǒ 😀ài ", u"我😀爱" + kGuards},
      {"Hangul, private use, compatibility and presentation forms", 1, 2, u"한\uE001\uF900\uFE30",
       u"한\uE001\uF900\uFE30", u"한\uE001\uF900\uFE30" + kGuards},
      {"empty", 1, 2, u"", u"", kGuards},
  };
  for (const Case& c : cases) Check(pinyin, c);
}

// Every layout converts a text line by line exactly as it converts the
// whole text, once the pieces are joined with CR LF. The one seam: an empty
// text gives an empty result, while an empty line inside a text is, in the
// annotated layout, an empty reading line over an empty character line.
TEST(AllLayouts, LineByLineEqualsWholeText) {
  FixtureDictionary dictionary(Sentences());
  Pinyin pinyin(dictionary.path());
  // A narrow limit makes the annotated layout wrap inside these lines, so the comparison covers
  // the column count starting afresh after each line break.
  pinyin.CharNum(11);
  const std::vector<std::u16string> lines = {u"  我爱中国\u3002谢谢", u"", u"\u3000花儿人好.我",
                                             u"中", u"A中 abc 一二三四 def"};
  std::u16string whole;
  for (std::size_t i = 0; i < lines.size(); ++i) whole += (i ? u"\r\n" : u"") + lines[i];
  for (std::uint8_t Flag0 = 0; Flag0 <= 1; ++Flag0) {
    for (std::uint8_t flag1 = 0; flag1 <= 2; ++flag1) {
      // A fresh copy for every pair of flags, since the previous call has changed its argument.
      std::u16string text = whole;
      const std::u16string expected = *pinyin.ChangeText(text, Flag0, flag1);
      std::u16string joined;
      for (std::size_t i = 0; i < lines.size(); ++i) {
        std::u16string line = lines[i];
        if (i > 0) joined += u"\r\n";
        // An empty line at index 1 thus adds two breaks in this layout: the joint to the line
        // before, and the one between its own two empty lines.
        if (line.empty() && flag1 == 0) joined += u"\r\n";
        joined += *pinyin.ChangeText(line, Flag0, flag1);
      }
      // The braces turn the flags into int; a std::uint8_t would be streamed as a character.
      EXPECT_EQ(joined, expected) << int{Flag0} << "," << int{flag1};
    }
  }
}

}  // namespace
}  // namespace tolvi
