// The two capital-letter passes.

#include "convert/capitals.h"

#include <gtest/gtest.h>

#include "tests/dictionary_fixture.h"

namespace tolvi {
namespace {

using fixtures::Show;

struct Case {
  std::u16string in;
  std::u16string out;
};

TEST(CapitalOf, GivesToneMarkedLettersTheCapitalWithTheSameMark) {
  const struct {
    char16_t small;
    char16_t capital;
  } cases[] = {
      {u'a', u'A'},
      {u'z', u'Z'},
      {u'à', u'À'},
      {u'á', u'Á'},
      {u'ā', u'Ā'},
      {u'ǎ', u'Ǎ'},
      {u'è', u'È'},
      {u'é', u'É'},
      {u'ē', u'Ē'},
      {u'ě', u'Ě'},
      {u'ò', u'Ò'},
      {u'ó', u'Ó'},
      {u'ō', u'Ō'},
      {u'ǒ', u'Ǒ'},
      {u'ɡ', u'G'},
      // Outside the set: capitals, toned i, u and ü, digits.
      {u'A', u'\0'},
      {u'Ā', u'\0'},
      {u'ī', u'\0'},
      {u'ǘ', u'\0'},
      {u'ü', u'\0'},
      {u'1', u'\0'},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CapitalOf(c.small), c.capital) << Show(std::u16string(1, c.small));
    if (c.capital != u'\0') {
      EXPECT_TRUE(IsCapital(c.capital)) << Show(std::u16string(1, c.capital));
    }
  }
}

TEST(CapitalizeSentences, CapitalisesAfterSentenceMarksAndIndents) {
  const Case cases[] = {
      {u"", u""},
      {u"wǒ", u"wǒ"},  // no indent: stays small
      {u" wǒ", u" Wǒ"},
      {u"\u3000ài", u"\u3000Ài"},  // a toned capital keeps its tone mark
      {u"a. b", u"a. B"},
      {u"a.  12 ēn", u"a.  12 Ēn"},  // spaces and digits keep it pending
      {u"a!ǒu?ě\uFF01ɡ\uFF1Fz\u3002q", u"a!Ǒu?Ě\uFF01G\uFF1FZ\u3002Q"},
      {u"a.īnǚ yī", u"a.īNǚ yī"},  // toned i, u, ü pass it on
      // A capital already in the text uses it up and stays as it is.
      {u"a. Hello World. Xy", u"a. Hello World. Xy"},
      {u"a.USAhěn", u"a.USAhěn"},
      {u"a. Ǎb. Ōu", u"a. Ǎb. Ōu"},
      {u"a. 1Éx", u"a. 1Éx"},
      {u"a.\r\n b", u"a.\r\n B"},
      {u"a.\r\n\u3000b", u"a.\r\n\u3000B"},
      {u"a.\r\nb", u"a.\r\nb"},  // a break without an indent clears it
      {u"a.\r b", u"a.\r b"},    // a CR without LF clears it too
      {u"a.\r", u"a.\r"},
      {u"a\r\n", u"a\r\n"},
      {u"a.\n b", u"a.\n B"},  // a lone LF is an ordinary unit
  };
  for (const Case& c : cases) {
    std::u16string text = c.in;
    CapitalizeSentences(text);
    EXPECT_EQ(text, c.out) << Show(c.in);
  }
}

TEST(CapitalizeReadingLine, CapitalisesAfterPlaceHoldersAndFourSpaceIndents) {
  const std::u16string nul(1, u'\0');
  const Case cases[] = {
      {u"", u""},
      {u"   a", u"   a"},  // three spaces are not an indent
      {u"    a", u"    A"},
      {u"wǒ" + nul + u"  ài", u"wǒ   Ài"},
      {u"a" + nul + nul + u"b", u"a  B"},  // the second U+0000 is blanked too
      {u"a" + nul + u"1 ó", u"a 1 Ó"},     // a digit keeps it pending
      {u"a" + nul + u"X1 ó", u"a X1 ó"},   // a capital uses it up
      {u"    Ěr ǒu", u"    Ěr ǒu"},
      {u"a" + nul + u"\r\nb", u"a \r\nb"},  // the break clears it
      {u"a\r\n    b", u"a\r\n    B"},
      {u"a\r\n   b", u"a\r\n   b"},
      {u"a" + nul + u"\r\n   ", u"a \r\n   "},  // a CR among the last five units
      {u"a\r\n    ", u"a\r\n    "},
      {u"a. b! c", u"a. b! c"},  // marks themselves arm nothing here
      {u"    \u012B \u0261", u"    \u012B G"},
  };
  for (const Case& c : cases) {
    std::u16string line = c.in;
    CapitalizeReadingLine(line);
    EXPECT_EQ(line, c.out) << Show(c.in);
  }
}

}  // namespace
}  // namespace tolvi
