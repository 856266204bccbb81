// Reading user word lists.

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

#include "tools/dict/syllable.h"
#include "tools/dict/text_rules.h"
#include "tools/toolbox/paths.h"
#include "tools/words/user_words.h"

namespace tolvi::words {

namespace {

bool IsBlank(char32_t code) { return code == U' ' || code == U'\t' || code == U'\r'; }

// The fields of a line without its comment, split at runs of blanks.
std::vector<std::u32string_view> Fields(std::u32string_view line) {
  line = line.substr(0, line.find(U'#'));
  std::vector<std::u32string_view> fields;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    const std::size_t start = i;
    while (i < line.size() && !IsBlank(line[i])) ++i;
    if (i > start) fields.push_back(line.substr(start, i - start));
  }
  return fields;
}

// The fault of a line's word, or an empty string.
std::string WordFault(std::u32string_view word) {
  for (const char32_t code : word) {
    if (code > 0xFFFF) {
      return "the character " + dict::CodeName(code) +
             " lies outside the Basic Multilingual Plane, which the dictionary cannot hold";
    }
    if (!dict::IsHan(code)) {
      // A space typed with a Chinese input method is the likeliest such
      // character: it does not separate the fields.
      return dict::Quoted(dict::EncodeUtf8(word)) + " holds the non-Han character " +
             dict::CodeName(code) +
             (code == U'\u3000' ? " (the ideographic space; separate the fields with ASCII "
                                   "spaces or tabs)"
                                 : "");
    }
  }
  if (word.size() > 4) {
    return "the word " + dict::Quoted(dict::EncodeUtf8(word)) + " has " +
           std::to_string(word.size()) +
           " characters; words have at most 4, the longest the engine matches";
  }
  return {};
}

// A syllable as a person types it, in the dictionary's form: v and u: become
// ü, and a final tone number (1 to 4; 5 or 0 for the neutral tone) becomes
// the mark on the letter that takes it, so "lv4" gives u"lǜ". Returns the
// fault, or an empty string.
std::string Syllable(std::u32string_view written, std::u16string& syllable) {
  const auto invalid = [written] {
    return dict::Quoted(dict::EncodeUtf8(written)) + " is not valid Pinyin";
  };
  std::u16string letters;
  for (std::size_t i = 0; i < written.size(); ++i) {
    if (written[i] > 0xFFFF) return invalid();
    if (written[i] == U'v') {
      letters.push_back(u'ü');
    } else if (written[i] == U'u' && i + 1 < written.size() && written[i + 1] == U':') {
      letters.push_back(u'ü');
      ++i;
    } else {
      letters.push_back(static_cast<char16_t>(written[i]));
    }
  }
  if (!letters.empty() && letters.back() >= u'6' && letters.back() <= u'9') {
    return dict::Quoted(dict::EncodeUtf8(written)) +
           " has the tone number " + static_cast<char>(letters.back()) +
           " (tones are 1 to 4, and 5, 0 or none for the neutral tone)";
  }
  if (letters.empty() || letters.back() < u'0' || letters.back() > u'5') {
    syllable = std::move(letters);
    return dict::FieldFault(syllable);
  }
  const int tone = letters.back() == u'0' ? 5 : letters.back() - u'0';
  letters.pop_back();
  std::optional<std::u16string> marked = dict::MarkTone({letters, tone});
  if (!marked) {
    // Say what is wrong with the letters where that is something (an
    // upper-case letter); otherwise the number does not fit them.
    std::string fault = dict::FieldFault(letters);
    return fault.empty() ? invalid() : fault;
  }
  syllable = std::move(*marked);
  return {};
}

// Parses one line that has fields into `entry`; returns the fault, or an
// empty string.
std::string ParseEntry(const std::vector<std::u32string_view>& fields, UserEntry& entry) {
  const std::u32string_view word = fields[0];
  if (std::string fault = WordFault(word); !fault.empty()) return fault;
  const std::size_t syllables = fields.size() - 1;
  if (syllables == 0) return "no reading after " + dict::Quoted(dict::EncodeUtf8(word));
  if (syllables != word.size()) {
    return dict::Count(syllables, "syllable", "syllables") + " for " +
           dict::Count(word.size(), "character", "characters") + " in " +
           dict::Quoted(dict::EncodeUtf8(word)) + " (one syllable per character)" +
           (syllables < word.size() ? "; separate the syllables with spaces" : "");
  }
  entry.word.assign(word.begin(), word.end());
  for (std::size_t s = 1; s < fields.size(); ++s) {
    const std::u32string_view written = fields[s];
    if (std::string bad = dict::ForbiddenCharacter(written); !bad.empty()) {
      return "syllable " + std::to_string(s) + ": " + bad;
    }
    std::u16string syllable;
    if (std::string fault = Syllable(written, syllable); !fault.empty()) {
      return "syllable " + std::to_string(s) + ": " + fault;
    }
    entry.syllables.push_back(std::move(syllable));
  }
  return {};
}

}  // namespace

UserList ParseUserList(std::string name, std::string_view bytes,
                       std::vector<dict::Problem>& faults) {
  UserList list{std::move(name), {}};
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  std::size_t start = 0;
  for (std::size_t number = 1; start < bytes.size(); ++number) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) end = bytes.size();
    const std::string_view raw = bytes.substr(start, end - start);
    start = end + 1;
    const std::optional<std::u32string> line = dict::DecodeUtf8(raw);
    if (!line) {
      faults.push_back(dict::Problem{list.name, number, "not valid UTF-8"});
      continue;
    }
    const std::vector<std::u32string_view> fields = Fields(*line);
    if (fields.empty()) continue;  // blank or only a comment
    UserEntry entry;
    entry.line = number;
    if (std::string fault = ParseEntry(fields, entry); !fault.empty()) {
      faults.push_back(dict::Problem{list.name, number, std::move(fault)});
      continue;
    }
    list.entries.push_back(std::move(entry));
  }
  return list;
}

std::string ReadUserListBytes(const std::filesystem::path& file) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(file, error);
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    throw DictionaryError(DictionaryFault::kNotRegularFile, file, 0,
                          std::filesystem::is_directory(status)
                              ? "the word list is a folder, not a file"
                              : "the word list is not a regular file");
  }
  errno = 0;
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    throw DictionaryError(DictionaryFault::kCannotOpen, file, 0,
                          std::string("cannot open the word list: ") +
                              (errno != 0 ? std::strerror(errno) : "unknown reason"));
  }
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) {
    throw DictionaryError(DictionaryFault::kCannotRead, file, 0, "cannot read the word list");
  }
  return bytes.str();
}

UserList ReadUserList(const std::filesystem::path& file) {
  const std::string bytes = ReadUserListBytes(file);
  std::vector<dict::Problem> faults;
  UserList list = ParseUserList(toolbox::PathToUtf8(file), bytes, faults);
  if (!faults.empty()) {
    std::string fault = faults.front().fault;
    if (faults.size() > 1) {
      fault +=
          " (and " + dict::Count(faults.size() - 1, "more faulty line", "more faulty lines") + ")";
    }
    throw DictionaryError(DictionaryFault::kMalformed, file, faults.front().line, fault);
  }
  return list;
}

}  // namespace tolvi::words
