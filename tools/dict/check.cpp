// tolvi-dict check: every problem of a dictionary folder, not only the
// first. Lines are split by the engine's own reader, so a line here is a
// line to the loader; the per-line rules follow the loader's steps and add
// the content rules the loader does not test. When no rule finds anything,
// the engine's loader itself reads the folder, so a rule missed here still
// shows up.

#include <filesystem>
#include <map>
#include <unordered_map>

#include <tolvi/pinyin.h>

#include "dictionary/char_table.h"
#include "dictionary/reader.h"
#include "tools/dict/dict_tool.h"
#include "tools/dict/syllable.h"
#include "tools/dict/text_rules.h"

namespace tolvi::dict {

namespace {

std::string PathText(const std::filesystem::path& file) {
  const std::u8string utf8 = file.u8string();
  return std::string(utf8.begin(), utf8.end());
}

// The fault text of a DictionaryError without the file name it starts with.
std::string FaultOf(const DictionaryError& error) {
  std::string text = error.what();
  const std::string prefix = PathText(error.file()) + ": ";
  if (text.compare(0, prefix.size(), prefix) == 0) text.erase(0, prefix.size());
  if (error.line() != 0 && text.compare(0, 5, "line ") == 0) {
    const std::size_t colon = text.find(": ");
    if (colon != std::string::npos) text.erase(0, colon + 2);
  }
  return text;
}

std::string Shown(std::u16string_view text) { return Quoted(EncodeUtf8(text)); }

class FileChecker {
 public:
  FileChecker(const std::filesystem::path& file, std::vector<Problem>& problems)
      : name_(PathText(file)), problems_(problems) {}

  void Report(std::size_t line, std::string fault) {
    problems_.push_back(Problem{name_, line, std::move(fault)});
  }

  // File-level rules, then the loader's line rule shared by all four files.
  // Returns the lines to check, or nothing when the file cannot be read.
  std::optional<DictionaryLines> Read(const std::filesystem::path& file) {
    DictionaryLines lines;
    try {
      lines = ReadDictionaryFile(file);
    } catch (const DictionaryError& error) {
      Report(0, FaultOf(error));
      return std::nullopt;
    }
    std::error_code ignored;
    if (std::filesystem::file_size(file, ignored) % 2 != 0) {
      Report(0, "odd number of bytes: the last byte is ignored");
    }
    if (!lines.text.empty() && lines.text[0] == 0xFEFF) {
      Report(1, "the file begins with a byte-order mark, which would be read as a character");
    }
    if (lines.lines.size() > 1 && lines.lines.back().empty()) {
      Report(lines.lines.size(), "the file ends with a line break (an empty last line)");
    }
    return lines;
  }

  // Rules every line of every file shares; false when the line is empty.
  bool LineUsable(std::size_t number, std::u16string_view line, bool last) {
    if (line.empty()) {
      if (!last) Report(number, "the line is empty");
      return false;
    }
    if (line.find_first_of(u"\r\n") != std::u16string_view::npos) {
      Report(number, "a lone CR or LF inside the line (lines end with CR LF)");
    }
    return true;
  }

 private:
  std::string name_;
  std::vector<Problem>& problems_;
};

void CheckCharLines(const DictionaryLines& lines, FileChecker& checker) {
  std::unordered_map<char16_t, std::size_t> first_line;
  for (std::size_t n = 0; n < lines.lines.size(); ++n) {
    const std::u16string_view line = lines.lines[n];
    const std::size_t number = n + 1;
    if (!checker.LineUsable(number, line, number == lines.lines.size())) continue;
    const char16_t key = line[0];
    if (key == u' ') {
      checker.Report(number, "the line begins with a space");
      continue;
    }
    if (!IsHan(key)) {
      checker.Report(number, "the key " + CodeName(key) + " is not a Han character");
    }
    const auto [seen, fresh] = first_line.emplace(key, number);
    if (!fresh) {
      checker.Report(number, "a second line for " + CodeName(key) + " (first on line " +
                                 std::to_string(seen->second) + "); the later line wins");
    }
    const std::size_t space = line.find(u' ', 1);
    const std::u16string_view reading =
        line.substr(1, space == std::u16string_view::npos ? space : space - 1);
    if (reading.empty()) {
      checker.Report(number, "no reading after the key");
    } else if (std::string fault = FieldFault(reading); !fault.empty()) {
      checker.Report(number, "reading " + fault);
    }
  }
}

template <int N>
void CheckWordLines(const DictionaryLines& lines, FileChecker& checker) {
  constexpr auto kSyllables = static_cast<std::size_t>(N);
  std::unordered_map<char16_t, std::size_t> first_line;
  std::unordered_map<std::u16string, std::string> first_place;
  for (std::size_t n = 0; n < lines.lines.size(); ++n) {
    const std::u16string_view line = lines.lines[n];
    const std::size_t number = n + 1;
    if (!checker.LineUsable(number, line, number == lines.lines.size())) continue;
    const char16_t key = line[0];
    const auto [seen, fresh] = first_line.emplace(key, number);
    if (!fresh) {
      checker.Report(number, "a second line for " + CodeName(key) + " (first on line " +
                                 std::to_string(seen->second) +
                                 "); the later line replaces it");
    }
    std::size_t item_start = 0;
    for (std::size_t item_number = 1;; ++item_number) {
      const std::size_t item_end = line.find(u'#', item_start);
      const std::u16string_view item = line.substr(
          item_start, item_end == std::u16string_view::npos ? item_end : item_end - item_start);
      const std::string where = "item " + std::to_string(item_number) + ": ";
      if (item.empty()) {
        checker.Report(number, where + "empty item");
      } else {
        std::vector<std::u16string_view> fields;
        std::size_t field_start = 0;
        for (;;) {
          const std::size_t field_end = item.find(u',', field_start);
          fields.push_back(item.substr(field_start, field_end == std::u16string_view::npos
                                                        ? field_end
                                                        : field_end - field_start));
          if (field_end == std::u16string_view::npos) break;
          field_start = field_end + 1;
        }
        const std::u16string_view word = fields[0];
        if (fields.size() < kSyllables + 1) {
          checker.Report(number, where + "needs " + std::to_string(N) + " syllables, has " +
                                     std::to_string(fields.size() - 1));
        } else if (fields.size() > kSyllables + 1) {
          checker.Report(number, where + std::to_string(fields.size() - 1 - kSyllables) +
                                     " field(s) after the last syllable, which are ignored");
        }
        if (word.size() != kSyllables) {
          checker.Report(number, where + "the word " + Shown(word) + " has " +
                                     std::to_string(word.size()) + " code units, not " +
                                     std::to_string(N));
        }
        for (const char16_t unit : word) {
          if (!IsHan(unit)) {
            checker.Report(number, where + "the word " + Shown(word) +
                                       " holds the non-Han character " + CodeName(unit));
            break;
          }
        }
        if (!word.empty() && word[0] != key) {
          checker.Report(number, where + "the word " + Shown(word) +
                                     " does not begin with the line's first character, so it "
                                     "is never matched");
        }
        for (std::size_t s = 1; s < fields.size() && s <= kSyllables; ++s) {
          if (std::string fault = FieldFault(fields[s]); !fault.empty()) {
            checker.Report(number, where + "syllable " + std::to_string(s) + ": " + fault);
          }
        }
        const std::string place = "line " + std::to_string(number) + " item " +
                                  std::to_string(item_number);
        const auto [earlier, first] = first_place.emplace(std::u16string(word), place);
        if (!first) {
          checker.Report(number, where + "the word " + Shown(word) + " again (first at " +
                                     earlier->second + "); only the first is matched");
        }
      }
      if (item_end == std::u16string_view::npos) break;
      item_start = item_end + 1;
    }
  }
}

}  // namespace

std::vector<Problem> CheckDictionaryFolder(const std::filesystem::path& folder) {
  std::vector<Problem> problems;
  for (std::size_t f = 0; f < kLibFileNames.size(); ++f) {
    const std::filesystem::path file = folder / kLibFileNames[f];
    FileChecker checker(file, problems);
    const std::optional<DictionaryLines> lines = checker.Read(file);
    if (!lines) continue;
    switch (f) {
      case 0: CheckCharLines(*lines, checker); break;
      case 1: CheckWordLines<2>(*lines, checker); break;
      case 2: CheckWordLines<3>(*lines, checker); break;
      default: CheckWordLines<4>(*lines, checker); break;
    }
  }
  if (problems.empty()) {
    try {
      CharTable table;
      LoadDictionaries(folder, table);
    } catch (const DictionaryError& error) {
      problems.push_back(Problem{PathText(error.file()), error.line(), FaultOf(error)});
    }
  }
  return problems;
}

}  // namespace tolvi::dict
