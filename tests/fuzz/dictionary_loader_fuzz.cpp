// The dictionary loader fed arbitrary bytes as each of the four files. A
// load either succeeds or throws DictionaryError; anything else (another
// exception, a crash, a sanitizer report) is a finding. The loader's outcome
// is also checked against a plain reading of the file format written here:
// the same file and line fail, and after a successful load every reading and
// word list is the one the files give. A loaded table is then prepared for
// a pair and converts the dictionary's own text, so that its words match.
//
// Input layout: 1 control byte, then the four files Char.lib, BiChar.lib,
// TriChar.lib and QuadrChar.lib in that order, separated by the bytes
// "\n--\n" (a missing file is empty). Control bits 0 to 2 pick the pair
// (0 to 5; 6 and 7 name no layout), bits 6 and 7 CharNum. One input in 32,
// picked by a hash of all its bytes, also checks all 65,536 records and
// writes the files to a folder to be loaded through Pinyin itself, which
// must agree; the disk round trip and the second table are what make it the
// slow path. A hash rather than a control bit keeps the fuzzer from
// learning to take the slow path on most inputs, and a finding still
// replays from its input alone.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tolvi/pinyin.h>

#include "convert/annotate.h"
#include "convert/inline.h"
#include "convert/readings.h"
#include "dictionary/char_table.h"
#include "dictionary/reader.h"
#include "dictionary/style.h"
#include "tests/dictionary_fixture.h"
#include "tests/fuzz/fuzz_check.h"

namespace tolvi {
namespace {

using fuzz::Fail;
using fixtures::Show;

constexpr std::array<const char*, 4> kFiles = {"Char.lib", "BiChar.lib", "TriChar.lib",
                                               "QuadrChar.lib"};

// Where a load failed: the file (index into kFiles) and the 1-based line,
// 0 for the whole file.
struct Failure {
  std::size_t file = 0;
  std::size_t line = 0;
  bool operator==(const Failure&) const = default;
};

std::string Describe(const std::optional<Failure>& failure) {
  if (!failure) return "a successful load";
  return std::string("a failure in ") + kFiles[failure->file] + " at line " +
         std::to_string(failure->line);
}

// --- A plain reading of the format, the oracle for the loader. ---

std::vector<std::u16string> Lines(std::string_view bytes) {
  std::u16string text;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                  static_cast<unsigned char>(bytes[i + 1]) << 8);
  }
  std::vector<std::u16string> lines(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
      lines.emplace_back();
      ++i;
    } else {
      lines.back() += text[i];
    }
  }
  return lines;
}

std::vector<std::u16string> SplitAt(const std::u16string& text, char16_t separator) {
  std::vector<std::u16string> parts(1);
  for (char16_t c : text) {
    if (c == separator) {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  return parts;
}

struct ExpectedWord {
  std::uint64_t chars = 0;  // the first 2 or 4 units of the word, first lowest
  std::vector<std::u16string> syllables;
};

struct Expected {
  std::map<char16_t, std::u16string> readings;
  std::vector<std::int32_t> one_unit_codes;
  std::array<std::map<char16_t, std::vector<ExpectedWord>>, 3> words;  // N = 2, 3, 4
};

// Reads the four files as the format says; returns the failure, if any.
std::optional<Failure> ReadFormat(const std::array<std::string_view, 4>& files, Expected& out) {
  for (std::size_t f = 0; f < 4; ++f) {
    if (files[f].empty()) return Failure{f, 0};
    const std::vector<std::u16string> lines = Lines(files[f]);
    for (std::size_t n = 0; n < lines.size(); ++n) {
      const std::u16string& line = lines[n];
      if (line.empty()) return Failure{f, n + 1};
      const char16_t key = line[0];
      if (f == 0) {
        if (key == u' ') return Failure{f, n + 1};
        const std::u16string reading = SplitAt(line.substr(1), u' ')[0];
        out.readings[key] = reading;
        if (reading.size() == 1) out.one_unit_codes.push_back(CharTable::Signed(key));
        continue;
      }
      const std::size_t syllables = f + 1;
      std::vector<ExpectedWord> list;
      for (const std::u16string& item : SplitAt(line, u'#')) {
        if (item.empty()) return Failure{f, n + 1};
        const std::vector<std::u16string> fields = SplitAt(item, u',');
        if (fields.size() < syllables + 1) return Failure{f, n + 1};
        ExpectedWord word;
        const std::size_t units = syllables == 2 ? 2 : 4;
        for (std::size_t u = 0; u < units && u < fields[0].size(); ++u) {
          word.chars |= std::uint64_t{fields[0][u]} << (16 * u);
        }
        word.syllables.assign(fields.begin() + 1, fields.begin() + 1 + syllables);
        list.push_back(std::move(word));
      }
      out.words[f - 1][key] = std::move(list);  // a later line replaces the earlier
    }
  }
  return std::nullopt;
}

// --- The loader under test. ---

// A fault in a line is kMalformed and names the line; the only fault of a
// whole file these inputs can make is an empty file. what() ends with the
// detail, which is never empty.
void CheckFault(const DictionaryError& error, bool in_a_line) {
  const std::string what = error.what();
  if (in_a_line ? error.fault() != DictionaryFault::kMalformed || error.line() == 0
                : error.fault() != DictionaryFault::kEmpty) {
    Fail("wrong fault kind or line for: " + what);
  }
  if (error.detail().empty() || !what.ends_with(error.detail())) {
    Fail("what() does not end with the detail: " + what);
  }
}

std::optional<Failure> LoadInMemory(const std::array<std::string_view, 4>& files,
                                    CharTable& table) {
  std::size_t f = 0;
  try {
    for (; f < 4; ++f) {
      // ReadDictionaryFile refuses an empty file before splitting it.
      if (files[f].empty()) return Failure{f, 0};
      const DictionaryLines lines = SplitDictionaryBytes(files[f]);
      switch (f) {
        case 0: LoadCharLines(lines, kFiles[f], table); break;
        case 1: LoadWordLines<2>(lines, kFiles[f], table); break;
        case 2: LoadWordLines<3>(lines, kFiles[f], table); break;
        default: LoadWordLines<4>(lines, kFiles[f], table); break;
      }
    }
    FinishLoading(table);
  } catch (const DictionaryError& error) {
    CheckFault(error, true);
    if (error.file() != kFiles[f]) {
      Fail("DictionaryError names " + error.file().string() + " while loading " + kFiles[f]);
    }
    if (std::string_view(error.what()).find(kFiles[f]) == std::string_view::npos) {
      Fail(std::string("the message does not name the file: ") + error.what());
    }
    return Failure{f, error.line()};
  } catch (const std::exception& error) {
    Fail(std::string("the loader threw something else than DictionaryError: ") + error.what());
  }
  return std::nullopt;
}

std::string Where(const char* what, char16_t c) {
  return std::string(what) + " of " + Show(std::u16string(1, c));
}

template <int N>
void CheckStore(const CharTable& table) {
  const WordStore<N>& store = table.Store<N>();
  if (store.WordChars.size() != store.Words.size()) Fail("WordChars and Words differ in size");
}

// The words of length N under `c` against the files.
template <int N>
void CheckWords(const CharTable& table, const Expected& expected, char16_t c) {
  const WordStore<N>& store = table.Store<N>();
  const char* what = N == 2 ? "2-character words" : N == 3 ? "3-character words"
                                                          : "4-character words";
  const auto& lists = expected.words[N - 2];
  const WordList& list = CharTable::List<N>(table[c]);
  const auto found = lists.find(c);
  const std::vector<ExpectedWord>* want = found == lists.end() ? nullptr : &found->second;
  const std::size_t count = want ? want->size() : 0;
  if (list.Count < 0 || static_cast<std::size_t>(list.Count) != count) {
    Fail(Where(what, c) + ": count " + std::to_string(list.Count) + ", expected " +
         std::to_string(count));
  }
  if (count == 0) return;
  if (std::size_t{list.First} + count > store.Words.size()) {
    Fail(Where(what, c) + ": range past the store");
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (store.WordChars[list.First + i] != (*want)[i].chars) {
      Fail(Where(what, c) + ": WordChars of item " + std::to_string(i + 1));
    }
    const auto& syllables = store.Words[list.First + i].Syllables;
    if (!std::equal(syllables.begin(), syllables.end(), (*want)[i].syllables.begin(),
                    [&](const TextRef& have, const std::u16string& wanted) {
                      return table.View(have) == wanted;
                    })) {
      Fail(Where(what, c) + ": syllables of item " + std::to_string(i + 1));
    }
  }
}

// The record of `c` against the files: its reading ("  " when the files
// give none or an empty one) and its word lists.
void CheckCode(const CharTable& table, const Expected& expected, char16_t c) {
  static const std::u16string none = u"  ";
  const auto found = expected.readings.find(c);
  const std::u16string& want =
      found == expected.readings.end() || found->second.empty() ? none : found->second;
  if (table.View(table[c].Reading) != want) {
    Fail(Where("reading", c) + " is " + Show(std::u16string(table.View(table[c].Reading))) +
         ", expected " + Show(want));
  }
  CheckWords<2>(table, expected, c);
  CheckWords<3>(table, expected, c);
  CheckWords<4>(table, expected, c);
}

// The codes where a loader fault would show first: every code the files
// name, its neighbours, its other half of the signed view and its bytes
// swapped (the ways a code is misread), and the ends of both halves.
std::vector<char16_t> CodesToCheck(const Expected& expected) {
  std::vector<char16_t> codes = {0x0000, 0x7FFF, 0x8000, 0xFFFF};
  auto add = [&](char16_t code) {
    const unsigned c = code;
    for (const unsigned near : {c - 1, c, c + 1, c ^ 0x8000u, (c >> 8) | (c << 8)}) {
      codes.push_back(static_cast<char16_t>(near));
    }
  };
  for (const auto& entry : expected.readings) add(entry.first);
  for (const auto& lists : expected.words) {
    for (const auto& entry : lists) add(entry.first);
  }
  return codes;
}

// `whole`: every one of the 65,536 records; otherwise the codes above.
void CheckTable(const CharTable& table, const Expected& expected, bool whole) {
  CheckStore<2>(table);
  CheckStore<3>(table);
  CheckStore<4>(table);
  if (table.OneCharReadingCodes != expected.one_unit_codes) Fail("OneCharReadingCodes differ");
  if (whole) {
    for (std::size_t code = 0; code < CharTable::kSize; ++code) {
      CheckCode(table, expected, static_cast<char16_t>(code));
    }
  } else {
    for (const char16_t c : CodesToCheck(expected)) CheckCode(table, expected, c);
  }
}

std::optional<std::u16string> Convert(const CharTable& table, std::u16string& text,
                                      std::uint8_t Flag0, std::uint8_t flag1,
                                      std::int16_t CharNum) {
  if (!IsValidPair(Flag0, flag1)) return std::nullopt;
  switch (3 * Flag0 + flag1) {
    case 0: return AnnotateByWord(table, text, CharNum);
    case 1: return InlineByWord(table, text);
    case 2: return ReadingsByWord(table, text);
    case 3: return AnnotateBySyllable(table, text, CharNum);
    case 4: return InlineBySyllable(table, text);
    default: return ReadingsBySyllable(table, text);
  }
}

// The dictionary's own units, so that its words occur in the text.
std::u16string SampleText(const std::array<std::string_view, 4>& files) {
  std::u16string text = u"\u4E2D\u56FD A.\r\n";
  for (std::string_view bytes : files) {
    for (std::size_t i = 0; i + 1 < bytes.size() && text.size() < 2048; i += 2) {
      text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                    static_cast<unsigned char>(bytes[i + 1]) << 8);
    }
  }
  return text;
}

// One input in 32, by an FNV-1a hash of its bytes.
bool SlowPath(const std::uint8_t* data, std::size_t size) {
  std::uint32_t hash = 2166136261u;
  for (std::size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 16777619u;
  return (hash >> 27) == 0;
}

}  // namespace
}  // namespace tolvi

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tolvi;
  using fuzz::Fail;
  if (size < 1) return 0;
  const std::uint8_t control = data[0];
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  std::array<std::string_view, 4> files;
  std::size_t at = 0;
  for (std::size_t f = 0; f < 4 && at <= rest.size(); ++f) {
    const std::size_t end = f == 3 ? std::string_view::npos : rest.find("\n--\n", at);
    files[f] = rest.substr(at, end == std::string_view::npos ? end : end - at);
    at = end == std::string_view::npos ? rest.size() + 1 : end + 4;
  }
  const int pair = control & 7;
  const auto Flag0 = static_cast<std::uint8_t>(pair < 6 ? pair / 3 : 2);
  const auto flag1 = static_cast<std::uint8_t>(pair < 6 ? pair % 3 : 0);
  const auto char_num = static_cast<std::int16_t>(11 + 23 * (control >> 6));
  const bool slow = SlowPath(data, size);

  Expected expected;
  const std::optional<Failure> expected_failure = ReadFormat(files, expected);
  // One table for the whole session, cleared before each load: a fresh
  // 2.4 MB table per input would cost more than all the rest under the
  // sanitizers. The slow path still loads into a fresh table.
  static CharTable* const table = new CharTable();  // lives until the process ends
  table->Clear();
  const std::optional<Failure> failure = LoadInMemory(files, *table);
  if (failure != expected_failure) {
    Fail("the loader gave " + Describe(failure) + ", the format says " +
         Describe(expected_failure));
  }
  const std::u16string sample = SampleText(files);
  std::optional<std::u16string> result;
  if (!failure) {
    CheckTable(*table, expected, slow);
    PrepareStyle(*table, Flag0, flag1);
    std::u16string text = sample;
    result = Convert(*table, text, Flag0, flag1, char_num);
  }
  if (!slow) return 0;

  // The slow path: the same files on disk, loaded by Pinyin.
  static fixtures::TempFolder* folder = new fixtures::TempFolder();
  for (std::size_t f = 0; f < 4; ++f) fixtures::WriteBytes(folder->path() / kFiles[f], files[f]);
  std::optional<Failure> disk_failure;
  std::unique_ptr<Pinyin> pinyin;
  try {
    pinyin = std::make_unique<Pinyin>(folder->path());
  } catch (const DictionaryError& error) {
    const auto name = error.file().filename();
    const auto f = static_cast<std::size_t>(
        std::find(kFiles.begin(), kFiles.end(), name.string()) - kFiles.begin());
    if (f == kFiles.size() || error.file().parent_path() != folder->path()) {
      Fail("DictionaryError names " + error.file().string());
    }
    CheckFault(error, error.line() > 0);
    disk_failure = Failure{f, error.line()};
  } catch (const std::exception& error) {
    Fail(std::string("creation threw something else than DictionaryError: ") + error.what());
  }
  if (disk_failure != failure) {
    Fail("creation gave " + Describe(disk_failure) + ", loading in memory " + Describe(failure));
  }
  if (!pinyin) return 0;
  pinyin->CharNum(char_num);
  std::u16string text = sample;
  if (pinyin->ChangeText(text, Flag0, flag1) != result) {
    Fail("ChangeText differs from the converter run on the table loaded in memory");
  }
  return 0;
}
