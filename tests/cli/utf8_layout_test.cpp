// The readings and inline layouts written straight as UTF-8 must be the
// bytes of encoding the engine's result: over texts that join surrogate
// halves across pieces, leave halves unpaired, arm and use sentence
// capitals (a script g among them, whose capital is one byte shorter) and
// need pieces too long for a record.

#include "tools/cli/utf8_layout.h"

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <tolvi/pinyin.h>

#include "component/shared_table.h"
#include "tests/cli/cli_fixture.h"
#include "tests/dictionary_fixture.h"
#include "tools/toolbox/utf8.h"

namespace tolvi::cli {
namespace {

using fixtures::DictionarySpec;
using fixtures::FixtureDictionary;
using fixtures::Show;

const DictionarySpec& Tables() {
  static const DictionarySpec tables{
      .char_lines = {u"中zhōng", u"国guó", u"人rén", u"民mín", u"阿ā", u"哦ò", u"额é",
                     u"个gè", u"格ɡé",
                     // Longer than a unit's record holds, in both layouts.
                     u"长chángchángchángcháng",
                     // A reading beyond U+FFFF: a surrogate pair inside a piece.
                     u"笑xiào\U0001D4B6",
                     // A high surrogate half with a reading of its own.
                     u"\xD83D" u"gāo"},
      .bi_lines = {u"中国,zhōng,guó#中文,zhōng,wén", u"人民,rén,mín", u"阿哦,ā,ò",
                   // A word of the two halves of U+1F600.
                   u"\xD83D\xDE00,xiào,liǎn"},
      .tri_lines = {u"格个人,ɡé,gè,rén"},
      .quad_lines = {u"中国人民,zhōng,guó,rén,mín",
                     u"长长长长,chángcháng,chángcháng,chángcháng,chángcháng"}};
  return tables;
}

// What the texts are made of: characters with and without readings or
// words, each surrogate half alone and a whole pair, what arms a capital
// (sentence marks, indents after CR LF), letters with and without one, and
// lone CRs and LFs.
const std::u16string kTokens[] = {
    u"中", u"国", u"人", u"民", u"阿", u"哦", u"额", u"个", u"格", u"长", u"笑",
    u"\xD83D", u"\xDE00", u"\xDC00", u"\xD800", u"\U0001F600", u"\U0001D4B6",
    u" ", u"\u3000", u".", u"!", u"?", u"\uFF01", u"\uFF1F", u"\u3002", u"\u3001",
    u"a", u"z", u"A", u"\u00C0", u"\u00E9", u"\u0261", u"1", u"\uD55C", u"\r", u"\n",
    u"\r\n", u"\r\n  ", u"\r\n\u3000"};

std::u16string RandomText(std::mt19937& random) {
  std::uniform_int_distribution<std::size_t> count(0, 40);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(kTokens) - 1);
  std::u16string text;
  for (std::size_t n = count(random); n > 0; --n) text += kTokens[pick(random)];
  return text;
}

// The command's path before: the engine's UTF-16 result, CR LF made LF,
// then encoded.
std::string Reference(Pinyin& pinyin, std::u16string text, std::uint8_t Flag0,
                      std::uint8_t flag1, bool lf, std::size_t& unpaired) {
  std::u16string result = *pinyin.ChangeText(text, Flag0, flag1);
  if (lf) result = testing::CrLfToLf(result);
  std::string bytes;
  unpaired = toolbox::EncodeUtf8(result, bytes);
  return bytes;
}

TEST(Utf8Layout, WritesTheBytesOfTheEncodedResultForEveryPair) {
  FixtureDictionary dictionary(Tables());
  const std::uint8_t pairs[][2] = {{0, 1}, {1, 1}, {0, 2}, {1, 2}};
  for (const auto& pair : pairs) {
    const SharedTable shared(dictionary.path(), pair[0], pair[1]);
    const Utf8Layout layout(*shared.Table());
    EXPECT_EQ(layout.Flag0(), pair[0]);
    EXPECT_EQ(layout.flag1(), pair[1]);
    std::unique_ptr<Pinyin> pinyin = shared.MakePinyin();
    std::mt19937 random(7);
    for (int t = 0; t < 3000; ++t) {
      const std::u16string text = RandomText(random);
      for (const bool lf : {false, true}) {
        std::size_t expected_unpaired = 0;
        const std::string expected =
            Reference(*pinyin, text, pair[0], pair[1], lf, expected_unpaired);
        std::u16string input = text;
        std::string bytes = "left from before";
        const std::size_t unpaired = layout.Write(input, lf, bytes);
        ASSERT_EQ(bytes, expected) << "pair (" << int{pair[0]} << "," << int{pair[1]}
                                   << "), lf " << lf << ", text " << Show(text);
        EXPECT_EQ(unpaired, expected_unpaired) << Show(text);
        EXPECT_EQ(input, text) << "the text keeps no guard units";
      }
    }
  }
}

TEST(Utf8Layout, RefusesATableWithoutReadingsOrInlineOutputs) {
  FixtureDictionary dictionary(Tables());
  const SharedTable annotated(dictionary.path(), 0, 0);
  EXPECT_THROW(Utf8Layout{*annotated.Table()}, std::logic_error);
}

// The capital pass over bytes on its own: each case once with CR LF kept
// and once made LF.
TEST(FinishUtf8, CapitalsAndLineBreaksAsTheEnginesPassGivesThem) {
  struct Case {
    const char* in;
    const char* capitals;  // readings, CR LF kept
    const char* lf;        // no capitals, CR LF made LF
  };
  const Case cases[] = {
      {"", "", ""},
      {" a. b", " A. B", " a. b"},
      {"\xE3\x80\x80" "\xC9\xA1" "a", "\xE3\x80\x80" "Ga", "\xE3\x80\x80" "\xC9\xA1" "a"},
      {"x\xEF\xBC\x81\xC3\xA0\xEF\xBC\x9F\xC4\x81\xE3\x80\x82\xC7\x8E",
       "x\xEF\xBC\x81\xC3\x80\xEF\xBC\x9F\xC4\x80\xE3\x80\x82\xC7\x8D",
       "x\xEF\xBC\x81\xC3\xA0\xEF\xBC\x9F\xC4\x81\xE3\x80\x82\xC7\x8E"},
      // A capital in the text uses the pending one up; digits, U+3001 and
      // a character beyond U+FFFF leave it pending.
      {"a. Bc. 1\xE3\x80\x81\xF0\x9F\x98\x80x", "a. Bc. 1\xE3\x80\x81\xF0\x9F\x98\x80X",
       "a. Bc. 1\xE3\x80\x81\xF0\x9F\x98\x80x"},
      // An indent after CR LF arms, a lone CR clears; CR LF CR LF is two
      // line breaks.
      {"a.\rb\r\n c\r\nd\r\r\n\r\n\xE3\x80\x80" "e", "a.\rb\r\n C\r\nd\r\r\n\r\n\xE3\x80\x80" "E",
       "a.\rb\n c\nd\r\n\n\xE3\x80\x80" "e"},
      {". \xC9\xA1\xC9\xA1. \xC9\xA1\r", ". G\xC9\xA1. G\r", ". \xC9\xA1\xC9\xA1. \xC9\xA1\r"},
  };
  for (const Case& c : cases) {
    std::string capitals = c.in;
    FinishUtf8(capitals, true, false);
    EXPECT_EQ(capitals, c.capitals) << c.in;
    std::string lf = c.in;
    FinishUtf8(lf, false, true);
    EXPECT_EQ(lf, c.lf) << c.in;
  }
  // Both at once, on a text long enough for the block search.
  std::string long_text;
  std::string expected;
  for (int i = 0; i < 40; ++i) {
    // The comma U+FF0C and U+3001 share lead bytes with the marks.
    long_text += "abcdefghij klmnop. \xC9\xA1u\xEF\xBC\x8C" "a\xEF\xBC\x81" "b\xE3\x80\x81" "c"
                 "\xE3\x80\x82" "d\r\n";
    expected += "abcdefghij klmnop. Gu\xEF\xBC\x8C" "a\xEF\xBC\x81" "B\xE3\x80\x81" "c"
                "\xE3\x80\x82" "D\n";
  }
  FinishUtf8(long_text, true, true);
  EXPECT_EQ(long_text, expected);
}

}  // namespace
}  // namespace tolvi::cli
