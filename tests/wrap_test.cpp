// Wrapping the annotated layout's line pairs at CharNum columns.

#include "convert/wrap.h"

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "tests/dictionary_fixture.h"

namespace tolvi {
namespace {

using fixtures::Show;

struct Case {
  const char* name;
  std::u16string reading;
  std::u16string characters;
  std::int16_t CharNum;
  std::u16string expected;
};

TEST(WrapLinePairs, CutsAfterSpacesAndKeepsEveryCharacter) {
  const std::u16string ten = u"abcdefghij";
  const Case cases[] = {
      {"fits", u"wǒ ài", u"我爱", 75, u"wǒ ài\r\n我爱"},
      {"worked example", u"wǒ ài zhōngguó   ", u"我 爱   中国   。", 11,
       u"wǒ ài \r\n我 爱 \r\nzhōngguó   \r\n  中国   。"},
      {"wide character straddles the cut", std::u16string(15, u' '), ten + u"\uFF0Cklm", 11,
       std::u16string(12, u' ') + u"\r\n" + ten + u"\uFF0C\r\n   \r\nklm"},
      {"exactly CharNum units", std::u16string(11, u'x'), u"abcdefghijk", 11,
       u"xxxxxxxxxxx\r\nabcdefghijk"},
      {"one unit more", std::u16string(12, u'x'), u"abcdefghijkl", 11,
       u"xxxxxxxxxxx\r\nabcdefghijk\r\nx\r\nl"},
      {"no space in reach: cut inside a syllable", u"zhuangzhuangzhuang", u"壮壮壮     ", 11,
       u"zhuangzhuan\r\n壮壮壮     \r\ngzhuang\r\n"},
      {"Latin text cut every CharNum letters", std::u16string(25, u' '),
       u"the quick brown fox jumps", 11,
       u"           \r\nthe quick b\r\n           \r\nrown fox ju\r\n   \r\nmps"},
      {"empty lines between breaks", u"a\r\n\r\nb", u"A\r\n\r\nB", 11, u"a\r\nA\r\n\r\n\r\nb\r\nB"},
      {"text ending in CR LF", u"a\r\n", u"A\r\n", 11, u"a\r\nA\r\n\r\n"},
      {"a single CR LF", u"\r\n", u"\r\n", 11, u"\r\n\r\n\r\n"},
      {"empty reading line: characters not cut", u"", std::u16string(30, u'x'), 11,
       u"\r\n" + std::u16string(30, u'x')},
      // The last character piece keeps all the rest of its line.
      {"character line longer than its reading", u"aaaaaa aaaaaa", u"一二三四五六七八九十百千万",
       11, u"aaaaaa a\r\n一二三四\r\naaaaa\r\n五六七八九十百千万"},
      // A line that one side lacks counts as empty; nothing is lost.
      {"more character lines", u"a", u"A\r\nB", 11, u"a\r\nA\r\n\r\nB"},
      {"more reading lines", u"a\r\nb", u"A", 11, u"a\r\nA\r\nb\r\n"},
      {"character line ends first", u"a b c d e f g h", u"x", 11, u"a b c d e \r\nx\r\nf g h\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WrapLinePairs(c.reading, c.characters, c.CharNum), c.expected)
        << c.name << ": " << Show(WrapLinePairs(c.reading, c.characters, c.CharNum));
  }
}

TEST(WrapLinePairs, UnitZeroCountsAsWide) {
  const std::u16string characters =
      std::u16string(u"abcdefghij", 10) + std::u16string(1, u'\0') + u"z";
  EXPECT_EQ(WrapLinePairs(std::u16string(13, u' '), characters, 11),
            std::u16string(12, u' ') + u"\r\n" + characters.substr(0, 11) + u"\r\n \r\nz");
}

// The pieces by the rule, one unit at a time: the reference for the
// cutting, which counts columns eight units at a time.
std::vector<std::u16string> CutOneByOne(std::u16string_view r, std::u16string_view t,
                                        std::size_t width) {
  std::vector<std::u16string> pieces;
  std::size_t p = 0;
  std::size_t q = 0;
  while (r.size() > width && p + width < r.size()) {
    std::size_t c = width;
    while (c > 0 && r[p + c - 1] != u' ') --c;
    if (c == 0) c = width;
    std::size_t n = 0;
    std::size_t w = 0;
    while (q + n < t.size() && w < c) w += static_cast<std::size_t>(ColumnWidth(t[q + n++]));
    if (w == c + 1) ++c;
    pieces.emplace_back(r.substr(p, c));
    pieces.emplace_back(t.substr(q, n));
    p += c;
    q += n;
  }
  pieces.emplace_back(r.substr(p));
  pieces.emplace_back(t.substr(q));
  return pieces;
}

TEST(CutLinePair, CountsEveryUnitsColumnsAsTheRuleSays) {
  // The units on both sides of the narrow range's ends, in any lane.
  const std::u16string units = std::u16string(1, u'\0') + u"\u0001\u02FF\u0300\uFFFFa\u4E2D ";
  std::mt19937 random(7);
  for (int round = 0; round < 2000; ++round) {
    std::u16string reading;
    std::u16string characters;
    for (std::size_t i = random() % 200; i > 0; --i) reading += random() % 5 == 0 ? u' ' : u'x';
    for (std::size_t i = random() % 150; i > 0; --i) characters += units[random() % units.size()];
    const std::size_t width = 11 + random() % 60;
    std::vector<std::u16string> pieces;
    CutLinePair(reading, characters, width, [&](std::u16string_view r, std::u16string_view t) {
      pieces.emplace_back(r);
      pieces.emplace_back(t);
    });
    ASSERT_EQ(pieces, CutOneByOne(reading, characters, width))
        << "width " << width << ": " << Show(characters);
  }
}

// Both forms of the column count against the rule one unit at a time, on
// lines of the narrow range's boundary units in runs of either kind, for
// cuts short of one 32-unit quarter, across quarters, and past a 128-unit
// step, and for lines that end before the cut.
TEST(FillColumns, WideAndNarrowFormsFollowTheRule) {
  const std::u16string narrow = u"\u0001\u02FF a";
  const std::u16string wide = std::u16string(1, u'\0') + u"\u0300\uFFFF\u4E2D";
  std::mt19937 random(11);
  for (int round = 0; round < 4000; ++round) {
    std::u16string units;
    const auto wide_share = static_cast<unsigned>(random() % 5);  // in quarters: none to all
    for (std::size_t i = random() % 400; i > 0; --i) {
      const std::u16string& kind = random() % 4 < wide_share ? wide : narrow;
      units += kind[random() % kind.size()];
    }
    const std::size_t c = 1 + random() % (round % 2 == 0 ? 80 : 300);
    std::size_t n = 0;
    std::size_t w = 0;
    while (n < units.size() && w < c) w += static_cast<std::size_t>(ColumnWidth(units[n++]));
    const wrap_internal::Filled narrow_form =
        wrap_internal::FillColumnsNarrow(units.data(), units.size(), c);
    ASSERT_EQ(narrow_form.n, n) << "c " << c << ": " << Show(units);
    ASSERT_EQ(narrow_form.w, w) << "c " << c << ": " << Show(units);
#if defined(TOLVI_WRAP_WIDE_COLUMNS)
    if (wrap_internal::kWideColumns) {
      const wrap_internal::Filled wide_form =
          wrap_internal::FillColumnsWide(units.data(), units.size(), c);
      ASSERT_EQ(wide_form.n, n) << "c " << c << ": " << Show(units);
      ASSERT_EQ(wide_form.w, w) << "c " << c << ": " << Show(units);
    }
#endif
  }
#if defined(TOLVI_WRAP_WIDE_COLUMNS)
  if (!wrap_internal::kWideColumns) GTEST_SKIP() << "the processor lacks AVX-512 or BMI2";
#endif
}

}  // namespace
}  // namespace tolvi
