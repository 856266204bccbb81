// The prose filter over readings-layout output.

#include "tools/cli/prose.h"

#include <gtest/gtest.h>

#include <string>

#include "tools/cli/utf8.h"

namespace tolvi::cli {
namespace {

std::string Utf8(std::u16string_view text) {
  std::string bytes;
  EncodeUtf8(text, bytes);
  return bytes;
}

struct Case {
  const char16_t* readings;
  const char* prose;
};

template <std::size_t N>
void ExpectProse(const Case (&cases)[N]) {
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8(Prose(c.readings)), c.prose) << Utf8(c.readings);
  }
}

TEST(Prose, Punctuation) {
  const Case cases[] = {
      {u"wǒ ài zhōngguó 。Jīntiān tiānqì hěn hǎo ！", "Wǒ ài zhōngguó. Jīntiān tiānqì hěn hǎo!"},
      {u"hǎo ，hǎo 、hǎo ；hǎo ：hǎo ？", "Hǎo, hǎo, hǎo; hǎo: hǎo?"},
      // Quotation marks and brackets: a space outside, none inside.
      {u"tā shuō ：“nǐhǎo ！”Wǒ shuō ", "Tā shuō: \"nǐhǎo!\" Wǒ shuō"},
      {u"kàn 《shū 》hé 「zì 」", "Kàn \"shū\" hé \"zì\""},
      {u"tā shuō ：“《shū 》‘hǎo ’”", "Tā shuō: \"\"shū\" 'hǎo'\""},
      {u"cèshì （cèshì ）【hǎo 】〔a 〕", "Cèshì (cèshì) [hǎo] [a]"},
      {u"（hǎo ）。", "(Hǎo)."},
      // Ellipsis and dash, as runs.
      {u"sān ……——hǎo …", "Sān... -- hǎo..."},
      {u"a —b", "A -- b"},
      // Between digits no space is added.
      {u"３．５ yuán ，1，000 ，10：30 。", "3.5 yuán, 1,000, 10:30."},
      {u"3 。5", "3. 5"},
      // The other full-width forms become ASCII, the ideographic space a space.
      {u"ＡＢＣ＃１\u3000hǎo ～", "ABC#1 hǎo ~"},
  };
  ExpectProse(cases);
}

TEST(Prose, CapitalsAtLineAndSentenceStarts) {
  const Case cases[] = {
      // Tone marks are kept on the capital.
      {u"ài nǐ 。ǎi ！ér ？ǒu . ê", "Ài nǐ. Ǎi! Ér? Ǒu. Ê"},
      // Quotation marks and brackets before the first letter are skipped; a
      // digit ends the search.
      {u"“hǎo ”", "\"Hǎo\""},
      {u"3 gè rén", "3 gè rén"},
      {u"。  hǎo", ". Hǎo"},
      // Every line is rewritten by itself; its line break stays.
      {u"hǎo \r\n  nǐ hǎo  \r\nzài \n", "Hǎo\r\nNǐ hǎo\r\nZài\n"},
      {u"hǎo ，\r\n，hǎo", "Hǎo,\r\n, hǎo"},
      // Text without letters is left without capitals.
      {u"ㄨㄛˇ ㄞˋ 。ㄏㄠˇ ！", "ㄨㄛˇ ㄞˋ. ㄏㄠˇ!"},
      {u"wo3 ai4 。hao3", "Wo3 ai4. Hao3"},
      {u"", ""},
  };
  ExpectProse(cases);
}

TEST(Prose, MixedLatinText) {
  const Case cases[] = {
      // The readings layout's space before ASCII marks goes, the text's own
      // spaces stay (one of each run).
      {u"tā yòng iPhone 12pāizhào , hěn hǎo . jiàgé", "Tā yòng iPhone 12pāizhào, hěn hǎo. Jiàgé"},
      {u"(cèshì )  [a ]   b", "(Cèshì) [a] b"},
      {u"iPhone hǎo", "IPhone hǎo"},
      // An apostrophe inside a word stays one; the dividing mark is kept.
      {u"don’t xī'ān", "Don't xī'ān"},
      {u"e.g. 3.5 , 10:30", "E.g. 3.5, 10:30"},
      {u"www.example.com", "Www.example.com"},
  };
  ExpectProse(cases);
}

}  // namespace
}  // namespace tolvi::cli
