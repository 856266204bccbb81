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
#include "tools/dict/notation.h"
#include "tools/dict/syllable.h"
#include "tools/dict/text_rules.h"
#include "tools/toolbox/paths.h"

namespace tolvi::dict {

namespace {

using toolbox::PathToUtf8;

// Lists the faults of a dictionary folder. CheckDictionaryFolder reads each of the four files
// through a FileChecker and hands its lines to the character rules or to the word rules for the
// file's length; these report back through the same FileChecker into one shared list, so the
// problems stand in file order. A fault in one file does not keep the next from being checked. An
// empty list means a sound folder, and SoundNotation and FolderNotation rest on that.
std::string Shown(std::u16string_view text) { return Quoted(EncodeUtf8(text)); }

// Made for one file. It only refers to the problem list, which belongs to the caller and has to
// outlive it.
class FileChecker {
 public:
  FileChecker(const std::filesystem::path& file, std::optional<Notation> notation,
              std::vector<Problem>& problems)
      : name_(PathToUtf8(file)), notation_(notation), problems_(problems) {}

  // The fault of a reading or syllable in the folder's notation (tone marks
  // when none is given), or an empty string.
  std::string FieldFaultOf(std::u16string_view field) const {
    return notation_ ? NotationFieldFault(field, *notation_) : FieldFault(field);
  }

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
      // A file that cannot be read becomes one problem for the whole file, and the caller goes on
      // to the next.
      Report(0, error.detail());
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
      // Read has reported an empty last line already, so it is passed over in silence here.
      if (!last) Report(number, "the line is empty");
      return false;
    }
    if (line.find_first_of(u"\r\n") != std::u16string_view::npos) {
      Report(number, "a lone CR or LF inside the line (lines end with CR LF)");
    }
    // A stray CR or LF is reported, yet the line's other rules still run.
    return true;
  }

 private:
  std::string name_;
  std::optional<Notation> notation_;
  std::vector<Problem>& problems_;
};

// Reports a key given a line of its own before, and remembers the first.
void CheckKeyOnce(std::unordered_map<char16_t, std::size_t>& first_line, char16_t key,
                  std::size_t number, const char* consequence, FileChecker& checker) {
  const auto [seen, fresh] = first_line.emplace(key, number);
  if (!fresh) {
    checker.Report(number, "a second line for " + CodeName(key) + " (first on line " +
                               std::to_string(seen->second) + "); " + consequence);
  }
}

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
    CheckKeyOnce(first_line, key, number, "the later line wins", checker);
    // The search starts after the key. A space at index 4 gives the three units 1 to 3; without
    // one, npos makes substr take the rest. What follows the space is not checked.
    const std::size_t space = line.find(u' ', 1);
    const std::u16string_view reading =
        line.substr(1, space == std::u16string_view::npos ? space : space - 1);
    if (reading.empty()) {
      checker.Report(number, "no reading after the key");
    } else if (std::string fault = checker.FieldFaultOf(reading); !fault.empty()) {
      checker.Report(number, "reading " + fault);
    }
  }
}

// The parts of `text` between the `separator`s; one part when there is none.
std::vector<std::u16string_view> SplitAt(std::u16string_view text, char16_t separator) {
  // Gives one part more than there are separators, empty ones included, so a##b split at # has
  // three parts. The parts are views and hold only while the text does.
  std::vector<std::u16string_view> parts;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find(separator, start)) != std::u16string_view::npos;
       start = end + 1) {
    parts.push_back(text.substr(start, end - start));
  }
  parts.push_back(text.substr(start));
  return parts;
}

// The rules of a word file of N-character words, line by line.
template <int N>
class WordLineChecker {
 public:
  explicit WordLineChecker(FileChecker& checker) : checker_(checker) {}

  // Needs a line that is not empty, since line[0] is read at once; CheckWordLines asks LineUsable
  // first.
  void CheckLine(std::size_t number, std::u16string_view line) {
    const char16_t key = line[0];
    CheckKeyOnce(first_line_, key, number, "the later line replaces it", checker_);
    const std::vector<std::u16string_view> items = SplitAt(line, u'#');
    for (std::size_t i = 0; i < items.size(); ++i) {
      const std::string where = "item " + std::to_string(i + 1) + ": ";
      if (items[i].empty()) {
        checker_.Report(number, where + "empty item");
        continue;
      }
      const std::vector<std::u16string_view> fields = SplitAt(items[i], u',');
      CheckFieldCount(number, where, fields.size() - 1);
      CheckWord(number, where, key, fields[0]);
      // Fields past the last syllable are counted by CheckFieldCount but their content is not
      // checked: for N = 2, XY,a,b,c has a and b checked and c reported as extra.
      for (std::size_t f = 1; f < fields.size() && f <= kSyllables; ++f) {
        if (std::string fault = checker_.FieldFaultOf(fields[f]); !fault.empty()) {
          checker_.Report(number, where + "syllable " + std::to_string(f) + ": " + fault);
        }
      }
      CheckWordOnce(number, i + 1, where, fields[0]);
    }
  }

 private:
  static constexpr auto kSyllables = static_cast<std::size_t>(N);

  void CheckFieldCount(std::size_t number, const std::string& where, std::size_t syllables) {
    if (syllables < kSyllables) {
      checker_.Report(number, where + "needs " + std::to_string(N) + " syllables, has " +
                                  std::to_string(syllables));
    } else if (syllables > kSyllables) {
      const std::size_t extra = syllables - kSyllables;
      checker_.Report(number, where + Count(extra, "field", "fields") +
                                  " after the last syllable, which " +
                                  (extra == 1 ? "is" : "are") + " ignored");
    }
  }

  void CheckWord(std::size_t number, const std::string& where, char16_t key,
                 std::u16string_view word) {
    // A character beyond U+FFFF counts as two here, hence the code units in the message.
    if (word.size() != kSyllables) {
      checker_.Report(number, where + "the word " + Shown(word) + " has " +
                                  std::to_string(word.size()) + " code units, not " +
                                  std::to_string(N));
    }
    for (const char16_t unit : word) {
      if (!IsHan(unit)) {
        checker_.Report(number, where + "the word " + Shown(word) +
                                    " holds the non-Han character " + CodeName(unit));
        break;
      }
    }
    // A word in the first item begins the line itself and so passes; the rule catches words in
    // later items.
    if (!word.empty() && word[0] != key) {
      checker_.Report(number, where + "the word " + Shown(word) +
                                  " does not begin with the line's first character, so it "
                                  "is never matched");
    }
  }

  // The map lasts for the whole file, so a repeat on another line is found as well as one on the
  // same line. The first place is kept for every later report.
  void CheckWordOnce(std::size_t number, std::size_t item_number, const std::string& where,
                     std::u16string_view word) {
    const std::string place =
        "line " + std::to_string(number) + " item " + std::to_string(item_number);
    const auto [earlier, first] = first_place_.emplace(std::u16string(word), place);
    if (!first) {
      checker_.Report(number, where + "the word " + Shown(word) + " again (first at " +
                                  earlier->second + "); only the first is matched");
    }
  }

  FileChecker& checker_;
  std::unordered_map<char16_t, std::size_t> first_line_;
  std::unordered_map<std::u16string, std::string> first_place_;
};

template <int N>
void CheckWordLines(const DictionaryLines& lines, FileChecker& checker) {
  WordLineChecker<N> rules(checker);
  for (std::size_t n = 0; n < lines.lines.size(); ++n) {
    const std::size_t number = n + 1;
    if (checker.LineUsable(number, lines.lines[n], number == lines.lines.size())) {
      rules.CheckLine(number, lines.lines[n]);
    }
  }
}

}  // namespace

std::vector<Problem> CheckDictionaryFolder(const std::filesystem::path& folder,
                                           std::optional<Notation> notation) {
  std::vector<Problem> problems;
  for (std::size_t f = 0; f < kLibFileNames.size(); ++f) {
    const std::filesystem::path file = folder / kLibFileNames[f];
    FileChecker checker(file, notation, problems);
    const std::optional<DictionaryLines> lines = checker.Read(file);
    if (!lines) continue;
    // The cases follow the order of kLibFileNames: characters first, then words of f + 1
    // characters.
    switch (f) {
      case 0: CheckCharLines(*lines, checker); break;
      case 1: CheckWordLines<2>(*lines, checker); break;
      case 2: CheckWordLines<3>(*lines, checker); break;
      default: CheckWordLines<4>(*lines, checker); break;
    }
  }
  // Run only on an empty list, as the loader could otherwise repeat a fault already listed. An
  // exception ends its reading, so it adds one problem at most; the table is filled and dropped.
  if (problems.empty()) {
    try {
      CharTable table;
      LoadDictionaries(folder, table);
    } catch (const DictionaryError& error) {
      problems.push_back(Problem{PathToUtf8(error.file()), error.line(), error.detail()});
    }
  }
  return problems;
}

// Tries kNotations in order, and the first without a problem wins. Each try reads and checks the
// whole folder again, the loader's reading included when the rules pass.
std::optional<Notation> SoundNotation(const std::filesystem::path& folder) {
  for (const Notation notation : kNotations) {
    if (CheckDictionaryFolder(folder, notation).empty()) return notation;
  }
  return std::nullopt;
}

// An empty result has two meanings: the folder is sound with tone marks, or it is sound in no
// notation. A caller that must tell them apart has to look at the folder's problems.
std::optional<Notation> FolderNotation(const std::filesystem::path& folder) {
  if (CheckDictionaryFolder(folder).empty()) return std::nullopt;
  return SoundNotation(folder);
}

}  // namespace tolvi::dict
