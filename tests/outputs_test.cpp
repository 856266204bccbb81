// The composed outputs of the readings and inline layouts belong to the
// pair last prepared: a converter never writes those of another pair.

#include <stdexcept>
#include <string>
#include <type_traits>

#include <gtest/gtest.h>

#include "convert/inline.h"
#include "convert/readings.h"
#include "dictionary/outputs.h"
#include "dictionary/style.h"
#include "dictionary/text_marks.h"
#include "tests/dictionary_fixture.h"

namespace tolvi {
namespace {

using fixtures::DictionarySpec;
using fixtures::LoadFixtureTable;

const DictionarySpec& Tables() {
  static const DictionarySpec tables{.char_lines = {u"西xī", u"安ān", u"好hǎo"},
                                     .bi_lines = {u"西安,xī,ān"}};
  return tables;
}

TEST(ComposedOutputs, FollowEveryPreparationAndRefuseAnotherPair) {
  CharTable table = LoadFixtureTable(Tables());
  // Through every other pair and back: each result is the one of a table
  // prepared for its pair alone.
  const std::uint8_t history[][2] = {{0, 2}, {0, 0}, {1, 1}, {1, 2}, {0, 1}, {0, 2}};
  for (const auto& pair : history) {
    PrepareStyle(table, pair[0], pair[1]);
    if (pair[1] == 0) continue;
    CharTable fresh = LoadFixtureTable(Tables());
    PrepareStyle(fresh, pair[0], pair[1]);
    auto convert = [&](const CharTable& t) {
      std::u16string text = u"西安好";
      if (pair[1] == 1) return pair[0] == 0 ? InlineByWord(t, text) : InlineBySyllable(t, text);
      return pair[0] == 0 ? ReadingsByWord(t, text) : ReadingsBySyllable(t, text);
    };
    EXPECT_EQ(convert(table), convert(fresh)) << int{pair[0]} << "," << int{pair[1]};
  }
  // Prepared for (0, 2): the other three layouts that copy composed
  // outputs refuse rather than write readings for them.
  std::u16string text = u"西安";
  EXPECT_THROW(InlineByWord(table, text), std::logic_error);
  EXPECT_THROW(InlineBySyllable(table, text), std::logic_error);
  EXPECT_THROW(ReadingsBySyllable(table, text), std::logic_error);
  PrepareStyle(table, 0, 0);
  EXPECT_THROW(ReadingsByWord(table, text), std::logic_error);
}

// What the layout of (Flag0, flag1) writes for word entry e, from the
// table's styled syllables (outputs.h).
template <int N>
std::u16string ExpectedWordText(const CharTable& table, std::size_t e, std::uint8_t Flag0,
                                std::uint8_t flag1) {
  const WordStore<N>& store = table.Store<N>();
  const auto& syllables = store.Words[e].Syllables;
  const bool space_led = BeginsWithSpace(table.View(syllables[N - 1]));
  const std::size_t kept = (flag1 == 1 || Flag0 == 1) && space_led ? N - 1 : N;
  std::u16string chars, text;
  for (std::size_t i = 0; i < kept; ++i) {
    const auto unit = static_cast<char16_t>(store.WordChars[e] >> (16 * i));
    chars += unit;
    if (flag1 == 1 && Flag0 == 1) text += unit;
    text += table.View(syllables[i]);
  }
  return flag1 == 1 && Flag0 == 0 ? chars + text : text;
}

// Word texts of every length around what a record holds (fourteen units),
// with pieces longer than one fixed move (eight units), one after another
// in a store, the last entry short: each record holds exactly its entry's
// text, in place or in the arena, whatever the records beside it hold.
TEST(ComposedOutputs, EveryWordRecordHoldsItsEntrysText) {
  const CharTable loaded = LoadFixtureTable({
      .bi_lines = {u"中一,bcdfghj,klmpqrs#中二,bcdfghjk,lmpqrs#中三,bcdfghjkl,mpqrs#"
                   u"中四,bcdfghjklm,pqrst#中五,bcd,fg#中六,bcdfgh,jklmpq#中七,b, c",
                   u"国一,bcdfghjklmpqrstvwx,z#国二,b,c"},
      .tri_lines = {u"中一二,bcdf,ghjk,lmpqr#中一三,bcdfghjklmpq,r,s#中一四,b,c,d"},
      .quad_lines = {u"中一二三,bcd,fgh,jkl,mpq#中一二四,bc,df,gh,jk"},
  });
  for (const auto& pair : {std::pair{0, 1}, std::pair{1, 1}, std::pair{0, 2}, std::pair{1, 2}}) {
    CharTable table(loaded);
    const auto flag0 = static_cast<std::uint8_t>(pair.first);
    const auto flag1 = static_cast<std::uint8_t>(pair.second);
    PrepareStyle(table, flag0, flag1);
    const std::string name = std::to_string(flag0) + "," + std::to_string(flag1);
    auto check = [&]<int N>(std::integral_constant<int, N>) {
      const auto& records = table.Outputs.words[N - 2];
      ASSERT_EQ(records.size(), table.Store<N>().Words.size()) << name;
      for (std::size_t e = 0; e < records.size(); ++e) {
        EXPECT_EQ(fixtures::Show(table.Outputs.TextOf(records[e])),
                  fixtures::Show(ExpectedWordText<N>(table, e, flag0, flag1)))
            << name << ", " << N << " characters, entry " << e;
      }
    };
    check(std::integral_constant<int, 2>{});
    check(std::integral_constant<int, 3>{});
    check(std::integral_constant<int, 4>{});
  }
}

// Readings of every length around what a unit's record holds (kInlineUnits
// units, one fewer beside the unit itself in the inline layout): each of
// the 65,536 records holds its unit's text, in place or in the arena, and
// says whether words begin with the unit, whatever the records beside it
// hold.
TEST(ComposedOutputs, EveryUnitRecordHoldsItsUnitsText) {
  constexpr std::size_t k = UnitOutput::kInlineUnits;
  const auto line = [](char16_t unit, std::size_t units) {
    return std::u16string(1, unit) + std::u16string(u"bcdfghjklmnpqrstvwxz").substr(0, units);
  };
  const CharTable loaded = LoadFixtureTable({
      .char_lines = {line(u'一', k - 2), line(u'丁', k - 1), line(u'七', k), line(u'丄', k + 1),
                     line(u'丅', k + 2), u"万b", line(u'\uFFFE', k), line(char16_t{0xD800}, k - 1)},
      .bi_lines = {u"一丁,b,c", u"七七,b,c"},
  });
  for (const auto& pair : {std::pair{0, 1}, std::pair{1, 1}, std::pair{0, 2}, std::pair{1, 2}}) {
    CharTable table(loaded);
    const auto flag0 = static_cast<std::uint8_t>(pair.first);
    const auto flag1 = static_cast<std::uint8_t>(pair.second);
    PrepareStyle(table, flag0, flag1);
    std::size_t wrong = 0;
    for (std::size_t code = 0; code < CharTable::kSize; ++code) {
      const auto unit = static_cast<char16_t>(code);
      const CharRecord& record = table[unit];
      const std::u16string_view reading = table.View(record.Reading);
      const bool none = reading == kNoReading;
      std::u16string expected;
      if (flag1 == 1) {
        expected = std::u16string(1, unit) +
                   (none && unit >= 0xD800 && unit <= 0xDFFF ? u"" : std::u16string(reading));
      } else {
        expected = none ? std::u16string(1, unit) : std::u16string(reading);
      }
      const UnitOutput& out = table.Outputs.units[code];
      const bool starts = (out.flags & UnitOutput::kStartsWords) != 0;
      const bool has_words = (record.Bi.Count | record.Tri.Count | record.Quad.Count) != 0;
      if (table.Outputs.TextOf(out) != expected || starts != has_words) {
        ADD_FAILURE() << int{flag0} << "," << int{flag1} << " U+" << std::hex << code << ": "
                      << fixtures::Show(table.Outputs.TextOf(out)) << " for "
                      << fixtures::Show(expected);
        if (++wrong == 5) break;
      }
    }
  }
}

}  // namespace
}  // namespace tolvi
