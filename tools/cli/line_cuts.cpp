#include "tools/cli/line_cuts.h"

#include "dictionary/reader.h"

namespace tolvi::cli {

namespace {

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

LineCuts LineCuts::FromWordFiles(const std::array<std::string, 3>& files) {
  LineCuts cuts;
  // The units a match compares: the first 2 units of a two-character word's
  // field, the first 3 of a three-character word's (its fourth key unit is
  // always zero) and the first 4 of a four-character word's, with U+0000
  // where the field is shorter.
  const std::size_t compared[] = {2, 3, 4};
  for (std::size_t f = 0; f < files.size(); ++f) {
    const DictionaryLines lines = SplitDictionaryBytes(files[f]);
    for (const std::u16string_view line : lines.lines) {
      std::size_t start = 0;
      while (start <= line.size()) {
        const std::size_t item_end = std::min(line.find(u'#', start), line.size());
        const std::u16string_view item = line.substr(start, item_end - start);
        const std::u16string_view word = item.substr(0, std::min(item.find(u','), item.size()));
        for (std::size_t i = 0; i < compared[f]; ++i) {
          cuts.in_word_[i < word.size() ? word[i] : 0] = true;
        }
        start = item_end + 1;
      }
    }
  }
  return cuts;
}

LineCuts LineCuts::FromTable(const CharTable& table) {
  LineCuts cuts;
  // The compared units of each key, as FromWordFiles takes them: a
  // three-character word's key holds a fourth unit its match never looks at.
  const auto mark = [&cuts](std::uint64_t key, int units) {
    for (int i = 0; i < units; ++i) cuts.in_word_[static_cast<char16_t>(key >> (16 * i))] = true;
  };
  for (const std::uint32_t key : table.Store<2>().WordChars) mark(key, 2);
  for (const std::uint64_t key : table.Store<3>().WordChars) mark(key, 3);
  for (const std::uint64_t key : table.Store<4>().WordChars) mark(key, 4);
  return cuts;
}

LineCuts LineCuts::FromFolder(const std::filesystem::path& folder) {
  std::array<std::string, 3> files;
  for (std::size_t f = 0; f < files.size(); ++f) {
    files[f] = ReadDictionaryBytes(folder / kDictionaryFileNames[f + 1]);
  }
  return FromWordFiles(files);
}

std::size_t LineCuts::FindCut(std::u16string_view text, std::size_t from) const {
  for (std::size_t p = text.size() - (text.empty() ? 0 : 1); p > from && p > 0; --p) {
    const char16_t before = text[p - 1];
    const char16_t after = text[p];
    if (in_word_[before] || before == u'\r' || before == u'\n' || after == u'\n') continue;
    if (IsHighSurrogate(before) || IsLowSurrogate(after)) continue;
    return p;
  }
  return 0;
}

bool LineCuts::ContextWorks(Pinyin& pinyin, std::uint8_t Flag0) const {
  for (const char16_t unit : {kArmingContext, kClearingContext, kProbe}) {
    if (in_word_[unit]) return false;
  }
  // A pending capital shows in the probe; a cleared one does not.
  std::u16string text{kClearingContext, kArmingContext, kProbe, kClearingContext, kProbe};
  const std::optional<std::u16string> result = pinyin.ChangeText(text, Flag0, 2);
  const std::u16string expected{kClearingContext, kArmingContext, u'A', kClearingContext, kProbe};
  return result && *result == expected;
}

}  // namespace tolvi::cli
