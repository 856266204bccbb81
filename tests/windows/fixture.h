// The small dictionary the Wine tests of TolviPinyin.dll run on, and broken
// variants of it. The files are written with the helpers of
// tests/dictionary_fixture.h, shared with the engine's unit tests.

#ifndef TOLVI_TESTS_WINDOWS_FIXTURE_H_
#define TOLVI_TESTS_WINDOWS_FIXTURE_H_

#include <windows.h>

#include <filesystem>
#include <vector>

#include "tests/dictionary_fixture.h"

namespace tolvi::wine_test {

// Readings for 我爱北京中国人西安 and its words: a four-character word
// (hyphen), a three-character word inside which 中国 is also a word, and
// 西安 (an apostrophe where two syllables meet).
const fixtures::DictionarySpec& FixtureDictionary();

// The text every pair is run on: the whole fixture, no punctuation.
inline constexpr char16_t kFixtureText[] = u"我爱北京中国人西安";

// A dictionary fault that creation must report.
struct BrokenDictionary {
  const char* name;
  // Applied to a folder that holds the good fixture.
  void (*Break)(const std::filesystem::path& folder);
  const wchar_t* file;  // the file the error must name
  const wchar_t* line;  // "line N" the error must name, or null
  HRESULT hresult;      // what creation returns
};

const std::vector<BrokenDictionary>& BrokenDictionaries();

}  // namespace tolvi::wine_test

#endif  // TOLVI_TESTS_WINDOWS_FIXTURE_H_
