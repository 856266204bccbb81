// tolvi-dict build: source lists to the four .lib files.

#include <map>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

#include "dictionary/reader.h"
#include "tools/dict/dict_tool.h"
#include "tools/dict/notation.h"
#include "tools/dict/syllable.h"
#include "tools/dict/text_rules.h"

namespace tolvi::dict {

// Builds the four dictionary files, as bytes in memory, from UTF-8 source lists. Each list is cut
// into lines, and an entry line is either checked and stored in the Builder's maps or recorded as
// skipped with its place and fault; Finish then writes the maps out as UTF-16LE lines. A faulty
// line does not stop the build, but an output file left without entries does, by
// EmptyDictionaryFile. Finish moves the results out, so it comes last and once for a Builder.
const std::array<const char*, 4> kLibFileNames = kDictionaryFileNames;  // the loader's names

std::string FormatProblem(const Problem& problem) {
  std::string text = problem.file;
  if (problem.line != 0) {
    text += ':';
    text += std::to_string(problem.line);
  }
  text += ": ";
  text += problem.fault;
  return text;
}

// CR LF goes between lines and not after the last one, since a final break would read back as an
// empty last line, which the check reports.
std::string EncodeLines(const std::vector<std::u16string>& lines) {
  std::string bytes;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) bytes += EncodeUtf16Le(u"\r\n");
    bytes += EncodeUtf16Le(lines[i]);
  }
  return bytes;
}

namespace {

// syllables[i] is the reading of chars[i]; AddWordLine stores a word only when the two counts
// agree.
struct Word {
  std::u16string chars;
  std::vector<std::u16string> syllables;
};

// One line of a source list, split at its first tab.
struct SourceLine {
  std::size_t number;
  std::u32string key;     // before the tab
  std::u32string values;  // after the tab
};

class Builder {
 public:
  void AddCharSource(const SourceText& source) {
    ForEachLine(source, [&](const SourceLine& line) { AddCharLine(source.name, line); });
  }
  void AddWordSource(const SourceText& source) {
    ForEachLine(source, [&](const SourceLine& line) { AddWordLine(source.name, line); });
  }
  BuiltDictionary Finish();

 private:
  template <class Visit>
  void ForEachLine(const SourceText& source, Visit&& visit);
  void AddCharLine(const std::string& name, const SourceLine& line);
  void AddWordLine(const std::string& name, const SourceLine& line);
  void Skip(const std::string& name, std::size_t line, std::string fault) {
    built_.skipped.push_back(Problem{name, line, std::move(fault)});
  }
  // The fault of one syllable or reading, or an empty string.
  static std::string FieldFault(std::u32string_view field);

  BuiltDictionary built_;
  // Ordered by code unit, so the order of lines in the character file does not depend on the order
  // of the sources.
  std::map<char16_t, std::u16string> readings_;
  std::unordered_map<char16_t, std::string> reading_origin_;
  // The lists keep source order, which becomes the order of the items in a line.
  std::array<std::map<char16_t, std::vector<Word>>, 3> words_;  // by length 2, 3, 4
  std::unordered_map<std::u16string, std::string> word_origin_;
};

template <class Visit>
void Builder::ForEachLine(const SourceText& source, Visit&& visit) {
  const std::string_view text = source.text;
  std::size_t start = 0;
  std::size_t number = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view raw = text.substr(start, end - start);
    start = end + 1;
    ++number;
    if (raw.empty() || raw[0] == '#') continue;  // blank lines and comments
    // Decoding line by line confines bad bytes to their own line; the byte LF never occurs inside
    // a longer UTF-8 sequence, so cutting before decoding splits no character.
    const std::optional<std::u32string> decoded = DecodeUtf8(raw);
    if (!decoded) {
      Skip(source.name, number, "not valid UTF-8");
      continue;
    }
    const std::size_t tab = decoded->find(U'\t');
    if (tab == std::u32string::npos) {
      Skip(source.name, number,
           decoded->find(U' ') == std::u32string::npos
               ? "no tab between the entry and its readings"
               : "no tab between the entry and its readings (a space does not separate them)");
      continue;
    }
    visit(SourceLine{number, decoded->substr(0, tab), decoded->substr(tab + 1)});
  }
}

// The range test has to come before the copy to UTF-16, which would cut U+20000 down to U+0000 and
// check the wrong character.
std::string Builder::FieldFault(std::u32string_view field) {
  for (const char32_t code : field) {
    if (code > 0xFFFF) return Quoted(EncodeUtf8(field)) + " is outside the Basic Multilingual Plane";
  }
  const std::u16string text(field.begin(), field.end());
  // The dict:: is needed: inside the class the plain name finds this member, which hides the
  // namespace's function.
  std::string fault = dict::FieldFault(text);
  // Tone numbers are the likeliest slip: name the marked form.
  if (!fault.empty()) {
    if (const std::optional<std::u16string> marked = MarksFromNumbers(text)) {
      fault += "; source lists take tone marks: " + Quoted(EncodeUtf8(*marked));
    }
  }
  return fault;
}

// Key problems common to both kinds of list, or an empty string.
std::string KeyFault(std::u32string_view key) {
  if (key.empty()) return "empty entry before the tab";
  if (std::string bad = ForbiddenCharacter(key); !bad.empty()) return bad + " in the entry";
  for (const char32_t code : key) {
    if (code > 0xFFFF) {
      return "character " + CodeName(code) + " outside the Basic Multilingual Plane";
    }
  }
  // A loop of its own, so a character beyond U+FFFF is named before a non-Han one wherever the two
  // stand.
  for (const char32_t code : key) {
    if (!IsHan(code)) return "non-Han character " + CodeName(code);
  }
  return {};
}

void Builder::AddCharLine(const std::string& name, const SourceLine& line) {
  // The size counts code points, so an empty key is refused here too, while one character beyond
  // U+FFFF passes on to KeyFault.
  if (line.key.size() != 1) {
    Skip(name, line.number, "a character list entry must be one character");
    return;
  }
  if (std::string fault = KeyFault(line.key); !fault.empty()) {
    Skip(name, line.number, fault);
    return;
  }
  const auto key = static_cast<char16_t>(line.key[0]);
  if (auto seen = reading_origin_.find(key); seen != reading_origin_.end()) {
    Skip(name, line.number, "duplicate of " + seen->second);
    return;
  }
  // Readings are separated by ','; the first valid one is the default, and
  // each invalid one before it is reported.
  std::u16string chosen;
  std::size_t start = 0;
  // Each reading is checked, also after one is chosen: of three with the second faulty, the first
  // is kept, the second reported and the line still stored. A comma at the end gives an empty
  // reading, because substr accepts a start equal to the size.
  for (;;) {
    std::size_t end = line.values.find(U',', start);
    const std::u32string_view reading = std::u32string_view(line.values).substr(
        start, end == std::u32string::npos ? std::u32string::npos : end - start);
    if (std::string fault = FieldFault(reading); !fault.empty()) {
      Skip(name, line.number, "reading " + fault);
    } else if (chosen.empty()) {
      chosen.assign(reading.begin(), reading.end());
    }
    if (end == std::u32string::npos) break;
    start = end + 1;
  }
  if (chosen.empty()) {
    Skip(name, line.number, "no valid reading");
    return;
  }
  readings_[key] = std::move(chosen);
  reading_origin_[key] = name + ":" + std::to_string(line.number);
}

// One faulty syllable drops the whole word, unlike a reading in a character list, because
// syllables are matched to characters by position.
void Builder::AddWordLine(const std::string& name, const SourceLine& line) {
  if (std::string fault = KeyFault(line.key); !fault.empty()) {
    Skip(name, line.number, fault);
    return;
  }
  if (line.key.size() < 2) {
    Skip(name, line.number, "a word must have 2 to 4 characters, this one has 1");
    return;
  }
  if (line.key.size() > 4) {
    Skip(name, line.number,
         "a word longer than four characters (" + std::to_string(line.key.size()) + ")");
    return;
  }
  Word word{std::u16string(line.key.begin(), line.key.end()), {}};
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = line.values.find(U' ', start);
    const std::u32string_view syllable = std::u32string_view(line.values).substr(
        start, end == std::u32string::npos ? std::u32string::npos : end - start);
    if (std::string fault = FieldFault(syllable); !fault.empty()) {
      // This compares the wording of dict::FieldFault's result, so the two texts must change
      // together or the hint about the space is lost.
      Skip(name, line.number,
           fault == "empty syllable" ? "empty syllable (a space too many)" : "syllable " + fault);
      return;
    }
    word.syllables.emplace_back(syllable.begin(), syllable.end());
    if (end == std::u32string::npos) break;
    start = end + 1;
  }
  if (word.syllables.size() != word.chars.size()) {
    Skip(name, line.number,
         Count(word.syllables.size(), "syllable", "syllables") + " for " +
             std::to_string(word.chars.size()) + " characters");
    return;
  }
  // Tested last, so only a stored word blocks later ones; a repeat is skipped even when its
  // syllables differ.
  if (auto seen = word_origin_.find(word.chars); seen != word_origin_.end()) {
    Skip(name, line.number, "duplicate of " + seen->second);
    return;
  }
  word_origin_.emplace(word.chars, name + ":" + std::to_string(line.number));
  // Length 2, 3 or 4 selects index 0, 1 or 2. The origin has to be recorded before this line,
  // which moves the word away.
  words_[word.chars.size() - 2][word.chars[0]].push_back(std::move(word));
}

BuiltDictionary Builder::Finish() {
  std::vector<std::u16string> char_lines;
  for (const auto& [key, reading] : readings_) {
    std::u16string line(1, key);
    line += reading;
    char_lines.push_back(std::move(line));
  }
  built_.characters = char_lines.size();
  if (char_lines.empty()) {
    // The skipped lines travel in the exception, so the caller can still show why nothing was
    // left.
    throw EmptyDictionaryFile("no valid character: Char.lib would be empty",
                              std::move(built_.skipped));
  }
  built_.files[0] = EncodeLines(char_lines);

  for (std::size_t n = 0; n < 3; ++n) {
    std::vector<std::u16string> lines;
    std::size_t count = 0;
    for (const auto& [key, list] : words_[n]) {
      // Words that share a first character share a line: XY with syllables a b and XZ with a c
      // give XY,a,b#XZ,a,c.
      std::u16string line;
      for (const Word& word : list) {
        if (!line.empty()) line += u'#';
        line += word.chars;
        for (const std::u16string& syllable : word.syllables) line += u',' + syllable;
      }
      count += list.size();
      lines.push_back(std::move(line));
    }
    if (lines.empty()) {
      throw EmptyDictionaryFile(std::string("no valid word of ") + std::to_string(n + 2) +
                                    " characters: " + kLibFileNames[n + 1] +
                                    " would be empty, and the loader refuses an empty file",
                                std::move(built_.skipped));
    }
    built_.words[n] = count;
    built_.files[n + 1] = EncodeLines(lines);
  }
  return std::move(built_);
}

}  // namespace

// The order of the sources matters: the first valid line for a character or word wins, across
// files too. Words are not checked against the character lists.
BuiltDictionary BuildDictionary(const std::vector<SourceText>& char_sources,
                                const std::vector<SourceText>& word_sources) {
  Builder builder;
  for (const SourceText& source : char_sources) builder.AddCharSource(source);
  for (const SourceText& source : word_sources) builder.AddWordSource(source);
  return builder.Finish();
}

}  // namespace tolvi::dict
