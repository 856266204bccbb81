// The HTML ruby writer over small fixture dictionaries.

#include "tools/cli/ruby.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "component/shared_table.h"
#include "tests/dictionary_fixture.h"
#include "tools/cli/utf8.h"

namespace tolvi {
namespace {

using fixtures::DictionarySpec;
using fixtures::FixtureDictionary;

std::string Utf8(std::u16string_view text) {
  std::string bytes;
  cli::EncodeUtf8(text, bytes);
  return bytes;
}

DictionarySpec Words() {
  DictionarySpec tables;
  tables.char_lines = {u"中zhōng", u"国guó", u"西xī", u"安ān", u"好hǎo", u"门mén", u"天tiān"};
  tables.bi_lines = {u"中国,zhōng,guó", u"西安,xī,ān"};
  tables.tri_lines = {u"天安门,tiān,ān,mén"};
  return tables;
}

TEST(RubyWriter, WordsAndCharactersOverTheirReadings) {
  const FixtureDictionary dictionary(Words());
  const RubyWriter words(dictionary.path(), 0);
  const RubyWriter syllables(dictionary.path(), 1);
  struct Case {
    const char16_t* text;
    const char* words;
    const char* syllables;
  };
  const Case cases[] = {
      {u"中国", "<ruby>中国<rt>zhōngguó</rt></ruby>",
       "<ruby>中<rt>zhōng</rt></ruby><ruby>国<rt>guó</rt></ruby>"},
      // The inline layout's dividing mark stays in the word's reading.
      {u"西安好", "<ruby>西安<rt>xī'ān</rt></ruby><ruby>好<rt>hǎo</rt></ruby>",
       "<ruby>西<rt>xī</rt></ruby><ruby>安<rt>ān</rt></ruby><ruby>好<rt>hǎo</rt></ruby>"},
      {u"天安门", "<ruby>天安门<rt>tiān'ānmén</rt></ruby>",
       "<ruby>天<rt>tiān</rt></ruby><ruby>安<rt>ān</rt></ruby><ruby>门<rt>mén</rt></ruby>"},
      // Text without a reading: punctuation, Latin letters, a character the
      // dictionary lacks, a character outside the Basic Multilingual Plane.
      {u"好。A&B 们𠀀", "<ruby>好<rt>hǎo</rt></ruby>。A&amp;B 们𠀀",
       "<ruby>好<rt>hǎo</rt></ruby>。A&amp;B 们𠀀"},
      {u"<b title=\"x\">'", "&lt;b title=\"x\"&gt;'", "&lt;b title=\"x\"&gt;'"},
      // Lines: CR LF and a lone LF or CR each give one <br>.
      {u"中\r\n国\n好\r", "<ruby>中<rt>zhōng</rt></ruby><br>\r\n<ruby>国<rt>guó</rt></ruby><br>\n"
                         "<ruby>好<rt>hǎo</rt></ruby><br>\r",
       "<ruby>中<rt>zhōng</rt></ruby><br>\r\n<ruby>国<rt>guó</rt></ruby><br>\n"
       "<ruby>好<rt>hǎo</rt></ruby><br>\r"},
      // A word never spans a line break.
      {u"中\r\n国", "<ruby>中<rt>zhōng</rt></ruby><br>\r\n<ruby>国<rt>guó</rt></ruby>",
       "<ruby>中<rt>zhōng</rt></ruby><br>\r\n<ruby>国<rt>guó</rt></ruby>"},
      {u"", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.text));
    EXPECT_EQ(Utf8(words.Write(c.text)), c.words);
    EXPECT_EQ(Utf8(syllables.Write(c.text)), c.syllables);
  }
}

TEST(RubyWriter, NulInsideTheTextIsReplaced) {
  const FixtureDictionary dictionary(Words());
  const RubyWriter words(dictionary.path(), 0);
  EXPECT_EQ(Utf8(words.Write(std::u16string(u"中\0国", 3))),
            "<ruby>中<rt>zhōng</rt></ruby>\xEF\xBF\xBD<ruby>国<rt>guó</rt></ruby>");
}

TEST(RubyWriter, PiecesCutAfterLineBreaksJoinToTheWhole) {
  const FixtureDictionary dictionary(Words());
  const RubyWriter words(dictionary.path(), 0);
  const std::u16string first = u"西安好\r\n";
  const std::u16string second = u"天安门。中国\r\n";
  EXPECT_EQ(words.Write(first) + words.Write(second), words.Write(first + second));
}

TEST(RubyWriter, AnyNotationAndHandMadeSyllables) {
  DictionarySpec tables;
  tables.char_lines = {u"西xi1", u"安an1", u"门 ", u"儿ㄦˊ"};
  // The last syllable of 安门 begins with a space, which the inline layout
  // drops together with its character; 女儿 has Zhuyin.
  tables.bi_lines = {u"西安,xi1,an1", u"安门,an1, men2", u"女儿,ㄋㄩˇ,ㄦˊ"};
  const FixtureDictionary dictionary(tables);
  const RubyWriter words(dictionary.path(), 0);
  EXPECT_EQ(Utf8(words.Write(u"西安")), "<ruby>西安<rt>xi1an1</rt></ruby>");
  EXPECT_EQ(Utf8(words.Write(u"安门")), "<ruby>安门<rt>an1men2</rt></ruby>");
  EXPECT_EQ(Utf8(words.Write(u"女儿")), "<ruby>女儿<rt>ㄋㄩˇㄦˊ</rt></ruby>");
  // 门 alone reads as a blank: no ruby.
  EXPECT_EQ(Utf8(words.Write(u"门")), "门");
}

TEST(RubyWriter, Failures) {
  const FixtureDictionary dictionary(Words());
  EXPECT_THROW(RubyWriter(dictionary.path(), 2), std::invalid_argument);
  EXPECT_THROW(RubyWriter(dictionary.path() / "missing", 0), DictionaryError);
  // A shared table must hold the inline layout's preparation.
  for (const std::uint8_t flag1 : {std::uint8_t{0}, std::uint8_t{2}}) {
    EXPECT_THROW(RubyWriter(SharedTable(dictionary.path(), 0, flag1)), std::invalid_argument)
        << int{flag1};
  }
}

TEST(RubyWriter, OverASharedTableWritesAsOverItsOwn) {
  const FixtureDictionary dictionary(Words());
  const std::u16string text = u"西安好。天安门\r\n中国<b>";
  for (const std::uint8_t form : {std::uint8_t{0}, std::uint8_t{1}}) {
    const SharedTable shared(dictionary.path(), form, 1);
    const RubyWriter writer(shared);
    EXPECT_EQ(Utf8(writer.Write(text)), Utf8(RubyWriter(dictionary.path(), form).Write(text)))
        << int{form};
  }
}

TEST(RubyPage, EscapedTitleAndUtf8Document) {
  const std::string start = RubyPageStart("a<b & \"c\"");
  EXPECT_EQ(start.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_NE(start.find("<meta charset=\"utf-8\">"), std::string::npos);
  EXPECT_NE(start.find("<title>a&lt;b &amp; &quot;c&quot;</title>"), std::string::npos);
  EXPECT_NE(start.find("<style>"), std::string::npos);
  EXPECT_NE(RubyPageEnd().find("</html>"), std::string::npos);
}

}  // namespace
}  // namespace tolvi
