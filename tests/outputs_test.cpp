// The composed outputs of the readings and inline layouts belong to the
// pair last prepared: a converter never writes those of another pair.

#include <stdexcept>

#include <gtest/gtest.h>

#include "convert/inline.h"
#include "convert/readings.h"
#include "dictionary/style.h"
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

}  // namespace
}  // namespace tolvi
