// A Pinyin instance created and used while the program's static objects are
// still being built, before those of the library's own files may have been:
// the library's fixed tables must be ready without dynamic initialisation.
// This file comes first in its program, so its initialiser runs first.

#include <gtest/gtest.h>

#include <exception>
#include <string>

#include <tolvi/pinyin.h>

#include "tests/dictionary_fixture.h"

namespace tolvi {
namespace {

// The inline layout (0, 1) of 西安, converted during static initialisation;
// an error's text if the conversion threw.
const std::u16string kEarlyResult = [] {
  try {
    fixtures::FixtureDictionary dictionary({.bi_lines = {u"西安,xī,ān"}});
    Pinyin pinyin(dictionary.path());
    std::u16string text = u"西安";
    return pinyin.ChangeText(text, 0, 1).value_or(u"no result");
  } catch (const std::exception& error) {
    const std::string what = error.what();
    return std::u16string(what.begin(), what.end());
  }
}();

TEST(StaticInitialisation, APinyinUsedBeforeMainGetsTheDividingMark) {
  EXPECT_EQ(kEarlyResult, u"西安xī'ān") << fixtures::Show(kEarlyResult);
}

}  // namespace
}  // namespace tolvi
