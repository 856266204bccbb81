// The two capital-letter passes.

#include "convert/capitals.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <string>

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
    text = c.in;
    capitals_internal::CapitalizeSentencesScalar(text.data(), text.size());
    EXPECT_EQ(text, c.out) << "one unit at a time: " << Show(c.in);
  }
}

// The wide form takes 64 units at a time: a mark, a capital or a CR's look
// at the two units after it at each place around the edge of those blocks,
// and the carry of a pending capital over whole blocks. Each case's text is
// `before` copies of the digit 1 (which keeps a capital pending), then
// `in`; it becomes the same digits, then `out`.
TEST(CapitalizeSentences, DecidesTheSameAcrossBlocksOfSixtyFourUnits) {
  const std::u16string spaces(200, u' ');
  const std::u16string ones(130, u'1');
  const struct {
    std::size_t before;
    std::u16string in;
    std::u16string out;
  } cases[] = {
      {63, u".a", u".A"},  // the mark ends a block, the letter begins the next
      {62, u".a", u".A"},
      {64, u".a", u".A"},
      {63, u"!\u0261", u"!G"},
      {63, u"?\u01CE", u"?\u01CD"},
      {63, u".A", u".A"},  // a capital there uses it up
      {63, u".Xa", u".Xa"},
      {63, u"\u3002\u00C9e", u"\u3002\u00C9e"},
      {60, u"a\r\n b", u"a\r\n B"},  // CR, LF, indent and letter in one block
      {61, u"a\r\n b", u"a\r\n B"},  // the letter in the next
      {62, u"a\r\n b", u"a\r\n B"},  // the indent in the next
      {63, u"a\r\n b", u"a\r\n B"},  // LF and indent in the next
      {62, u"a\r\nb", u"a\r\nb"},
      {63, u"a\r\nb", u"a\r\nb"},
      {62, u"a\r\r b", u"a\r\r b"},
      {63, u".\r\n\u3000\u00E8", u".\r\n\u3000\u00C8"},
      {63, u"\uFF01" + spaces + u"\u014D", u"\uFF01" + spaces + u"\u014C"},  // over whole blocks
      {100, u".." + ones + u"\uFF1F!.\u00F3", u".." + ones + u"\uFF1F!.\u00D3"},
      {63, u".", u"."},  // marks and breaks at the very end
      {62, u"a.", u"a."},
      {61, u"a\r\n", u"a\r\n"},
      {60, u"a\r\n ", u"a\r\n "},
      {127, u"\r", u"\r"},
      {126, u"\r\n", u"\r\n"},
      {125, u"\r\n ", u"\r\n "},
      {124, u"\r\n a", u"\r\n A"},
  };
  for (const auto& c : cases) {
    const std::u16string digits(c.before, u'1');
    const std::u16string in = digits + c.in;
    const std::u16string out = digits + c.out;
    std::u16string text = in;
    CapitalizeSentences(text);
    EXPECT_EQ(text, out) << c.before << " digits, then " << Show(c.in);
    text = in;
    capitals_internal::CapitalizeSentencesScalar(text.data(), text.size());
    EXPECT_EQ(text, out) << "one unit at a time: " << c.before << " digits, then " << Show(c.in);
  }
  // A text that begins with an indent, shorter and longer than a block.
  for (const std::size_t size : {10u, 63u, 64u, 65u, 200u}) {
    const std::u16string digits(size - 2, u'1');
    std::u16string text = u" " + digits + u"a";
    CapitalizeSentences(text);
    EXPECT_EQ(text, u" " + digits + u"A") << size;
  }
}

// The wide form against the one a unit at a time, on random texts made
// mostly of the units that matter, of units that share a low byte with them
// (U+012E, U+4E0D, U+FF0A, ...) and of any units at all, so that every slot
// of the wide form's hash table meets units that are not its key.
TEST(CapitalizeSentences, WideFormGivesWhatTheUnitAtATimeFormGives) {
  std::u16string probe = u" a";
  if (!capitals_internal::CapitalizeSentencesWide(probe.data(), probe.size())) {
    GTEST_SKIP() << "no wide form in this build or on this processor";
  }
  const std::u16string alphabet =
      u"aegoxzAGOZ .!?\uFF01\uFF1F\u3002\r\r\n\n\u3000"
      u"\u00E0\u00E1\u00E8\u00E9\u00F2\u00F3\u0101\u0113\u011B\u014D\u01CE\u01D2\u0261"
      u"\u00C0\u00C1\u00C8\u00C9\u00D2\u00D3\u0100\u0112\u011A\u014C\u01CD\u01D1"
      u"1\u012B\u01D0\u00FC\u01D8\u00ED\u0262\u0260\u00FF\u0080\u007F\u012E\u0161\u4E0D"
      u"\uFF0A\uFF0E\u3001\u3020\u2020\u8021\u8E2E\uFFFF\uFF41\u0120\u0E20";
  std::mt19937 random(13);
  for (int round = 0; round < 3000; ++round) {
    const std::size_t size =
        round % 10 == 0 ? 64 * (1 + random() % 8) + random() % 3 : random() % 300;
    std::u16string text;
    while (text.size() < size) {
      switch (random() % 8) {
        case 0:
          text += static_cast<char16_t>(random() % 0x10000);  // anything, U+0000 too
          break;
        case 1:
          text += u"\r\n";
          break;
        default:
          text += alphabet[random() % alphabet.size()];
      }
    }
    std::u16string wide = text;
    std::u16string scalar = text;
    ASSERT_TRUE(capitals_internal::CapitalizeSentencesWide(wide.data(), wide.size()));
    capitals_internal::CapitalizeSentencesScalar(scalar.data(), scalar.size());
    ASSERT_EQ(wide, scalar) << "round " << round << ": " << Show(text);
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
