// Instances over one shared table: they convert as separate instances do,
// and an instance given another pair never changes what the others see.

#include "component/shared_table.h"

#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/dictionary_fixture.h"
#include "tests/pinyin_access.h"

namespace tolvi {
namespace {

using fixtures::DictionarySpec;
using fixtures::FixtureDictionary;

const DictionarySpec& Tables() {
  // Words whose syllables every style rewrites: the dividing mark of 西安
  // and the hyphen of a four-character word show a table prepared for the
  // wrong pair at once.
  static const DictionarySpec tables{
      .char_lines = {u"西xī", u"安ān", u"中zhōng", u"国guó", u"人rén", u"民mín"},
      .bi_lines = {u"西安,xī,ān"},
      .quad_lines = {u"中国人民,zhōng,guó,rén,mín"}};
  return tables;
}

constexpr std::uint8_t kPairs[][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}, {1, 2}};
const std::u16string kText = u"西安中国人民。\r\n  人西安";

std::u16string Convert(Pinyin& pinyin, std::uint8_t Flag0, std::uint8_t flag1) {
  std::u16string text = kText;
  return pinyin.ChangeText(text, Flag0, flag1).value();
}

TEST(SharedTable, InstancesConvertAsSeparateInstancesForEveryPair) {
  FixtureDictionary dictionary(Tables());
  for (const auto& pair : kPairs) {
    Pinyin separate(dictionary.path());
    const std::u16string expected = Convert(separate, pair[0], pair[1]);
    const SharedTable shared(dictionary.path(), pair[0], pair[1]);
    auto first = shared.MakePinyin();
    auto second = shared.MakePinyin();
    EXPECT_EQ(Convert(*first, pair[0], pair[1]), expected) << int{pair[0]} << int{pair[1]};
    EXPECT_EQ(Convert(*second, pair[0], pair[1]), expected) << int{pair[0]} << int{pair[1]};
    // The pair is ready: converting with it prepares nothing.
    EXPECT_EQ(PinyinTestAccess::Preparations(*first), 0u);
    EXPECT_EQ(&PinyinTestAccess::Table(*first), &PinyinTestAccess::Table(*second));
  }
}

TEST(SharedTable, AnotherPairGivesTheInstanceATableOfItsOwn) {
  FixtureDictionary dictionary(Tables());
  const SharedTable shared(dictionary.path(), 0, 2);
  auto keeps = shared.MakePinyin();
  auto changes = shared.MakePinyin();
  const std::u16string readings = Convert(*keeps, 0, 2);
  for (const auto& pair : kPairs) {
    Pinyin separate(dictionary.path());
    EXPECT_EQ(Convert(*changes, pair[0], pair[1]), Convert(separate, pair[0], pair[1]))
        << int{pair[0]} << int{pair[1]};
    EXPECT_EQ(Convert(*keeps, 0, 2), readings) << "after " << int{pair[0]} << int{pair[1]};
  }
  EXPECT_NE(&PinyinTestAccess::Table(*keeps), &PinyinTestAccess::Table(*changes));
  // A moved instance keeps its share.
  Pinyin moved = std::move(*keeps);
  EXPECT_EQ(Convert(moved, 0, 2), readings);
}

TEST(SharedTable, InstancesConvertOnSeveralThreadsAtOnce) {
  FixtureDictionary dictionary(Tables());
  const SharedTable shared(dictionary.path(), 1, 1);
  std::u16string long_text;
  for (int i = 0; i < 2000; ++i) long_text += kText;
  Pinyin separate(dictionary.path());
  std::u16string copy = long_text;
  const std::u16string expected = separate.ChangeText(copy, 1, 1).value();
  std::vector<std::u16string> results(4);
  std::vector<std::thread> threads;
  for (std::u16string& result : results) {
    threads.emplace_back([&shared, &long_text, &result] {
      auto pinyin = shared.MakePinyin();
      for (int run = 0; run < 5; ++run) {
        std::u16string text = long_text;
        result = pinyin->ChangeText(text, 1, 1).value();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (const std::u16string& result : results) EXPECT_EQ(result, expected);
}

}  // namespace
}  // namespace tolvi
