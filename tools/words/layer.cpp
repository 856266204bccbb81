// Layering user word lists over the four dictionary files.

#include <bit>
#include <cstring>
#include <map>
#include <unordered_map>

#include "dictionary/reader.h"
#include "tools/dict/text_rules.h"
#include "tools/words/user_words.h"

namespace tolvi::words {

namespace {

// A word or character with the reading that won, and where it was given.
struct Resolved {
  std::u16string word;
  std::vector<std::u16string> syllables;
  std::string origin;  // "file:line"
};

std::string Shown(const Resolved& entry) {
  std::u16string text = entry.word;
  for (const std::u16string& syllable : entry.syllables) text += u' ' + syllable;
  return dict::EncodeUtf8(text);
}

// The text a line of the file gives an entry: the key and its reading in
// Char.lib, the item "word,syllable,..." in a word file.
std::u16string EntryText(const Resolved& entry) {
  if (entry.word.size() == 1) return entry.word + entry.syllables[0];
  std::u16string item = entry.word;
  for (const std::u16string& syllable : entry.syllables) item += u',' + syllable;
  return item;
}

// The entries of one file, by the first character of their word.
using Groups = std::map<char16_t, std::vector<const Resolved*>>;

class FileLayer {
 public:
  FileLayer(const Groups& groups, LayerReport& report) : groups_(groups), report_(report) {}

  // `bytes` with the groups applied.
  std::string Apply(std::size_t file_index, const std::string& bytes) {
    const DictionaryLines lines = SplitDictionaryBytes(bytes);
    // The last line of each key wins in the loader, so that is the one to
    // rewrite.
    std::vector<bool> wanted(65536, false);
    for (const auto& [key, entries] : groups_) wanted[key] = true;
    std::unordered_map<char16_t, std::size_t> last_line;
    for (std::size_t n = 0; n < lines.lines.size(); ++n) {
      const std::u16string_view line = lines.lines[n];
      if (!line.empty() && wanted[line[0]]) last_line[line[0]] = n;
    }
    std::map<std::size_t, std::u16string> rewritten;
    for (const auto& [key, line_number] : last_line) {
      const std::u16string_view line = lines.lines[line_number];
      rewritten[line_number] = file_index == 0 ? CharLine(line, groups_.at(key).front())
                                               : WordLine(line, groups_.at(key));
    }

    std::u16string text;
    text.reserve(lines.text.size() + 64 * groups_.size());
    std::size_t copied = 0;  // units of lines.text already in `text`
    for (const auto& [line_number, line] : rewritten) {
      const std::u16string_view old = lines.lines[line_number];
      const auto start = static_cast<std::size_t>(old.data() - lines.text.data());
      text.append(lines.text, copied, start - copied);
      text += line;
      copied = start + old.size();
    }
    text.append(lines.text, copied);
    for (const auto& [key, entries] : groups_) {
      if (last_line.count(key) != 0) continue;
      if (!text.empty()) text += u"\r\n";
      for (const Resolved* entry : entries) {
        if (entry != entries.front()) text += u'#';
        text += EntryText(*entry);
        ++report_.added;
      }
    }
    return ToBytes(text);
  }

 private:
  std::u16string CharLine(std::u16string_view line, const Resolved* entry) {
    const std::size_t space = line.find(u' ', 1);
    const std::u16string_view reading =
        line.substr(1, space == std::u16string_view::npos ? space : space - 1);
    ++(reading == entry->syllables[0] ? report_.unchanged : report_.replaced);
    return EntryText(*entry);
  }

  // The base line's items with each user word in the place of the base item
  // of the same word (later copies of it are dropped; the loader would
  // never match them), then the user words the line did not have.
  std::u16string WordLine(std::u16string_view line, const std::vector<const Resolved*>& entries) {
    std::unordered_map<std::u16string_view, const Resolved*> by_word;
    for (const Resolved* entry : entries) by_word.emplace(entry->word, entry);
    std::unordered_map<const Resolved*, bool> placed;
    std::u16string result;
    bool first = true;
    auto add = [&result, &first](std::u16string_view item) {
      if (!first) result += u'#';
      result += item;
      first = false;
    };
    std::size_t start = 0;
    for (;;) {
      const std::size_t end = line.find(u'#', start);
      const std::u16string_view item =
          line.substr(start, end == std::u16string_view::npos ? end : end - start);
      const std::u16string_view word = item.substr(0, item.find(u','));
      const auto user = by_word.find(word);
      if (user == by_word.end()) {
        add(item);
      } else if (!placed[user->second]) {
        placed[user->second] = true;
        const std::u16string replacement = EntryText(*user->second);
        ++(replacement == item ? report_.unchanged : report_.replaced);
        add(replacement);
      }
      if (end == std::u16string_view::npos) break;
      start = end + 1;
    }
    for (const Resolved* entry : entries) {
      if (placed[entry]) continue;
      add(EntryText(*entry));
      ++report_.added;
    }
    return result;
  }

  static std::string ToBytes(std::u16string_view text) {
    std::string bytes(2 * text.size(), '\0');
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(bytes.data(), text.data(), bytes.size());
    } else {
      for (std::size_t i = 0; i < text.size(); ++i) {
        bytes[2 * i] = static_cast<char>(text[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<char>(text[i] >> 8);
      }
    }
    return bytes;
  }

  const Groups& groups_;
  LayerReport& report_;
};

}  // namespace

DictionaryFiles ReadDictionaryFiles(const std::filesystem::path& folder) {
  DictionaryFiles files;
  files.folder = folder;
  for (std::size_t f = 0; f < files.bytes.size(); ++f) {
    files.bytes[f] = ReadDictionaryBytes(folder / dict::kLibFileNames[f]);
  }
  return files;
}

DictionaryFiles LayerUserLists(DictionaryFiles base, const std::vector<UserList>& lists,
                               LayerReport* report) {
  // Resolve the lists first: a later entry for the same word wins.
  LayerReport local;
  LayerReport& counts = report != nullptr ? *report : local;
  std::vector<Resolved> resolved;
  std::unordered_map<std::u16string, std::size_t> index;
  for (const UserList& list : lists) {
    for (const UserEntry& entry : list.entries) {
      std::string origin = list.name + ":" + std::to_string(entry.line);
      const auto [found, fresh] = index.emplace(entry.word, resolved.size());
      if (fresh) {
        resolved.push_back(Resolved{entry.word, entry.syllables, std::move(origin)});
        continue;
      }
      Resolved& earlier = resolved[found->second];
      if (earlier.syllables != entry.syllables) {
        const Resolved later{entry.word, entry.syllables, {}};
        counts.conflicts.push_back(dict::Problem{
            list.name, entry.line,
            Shown(later) + " overrides " + Shown(earlier) + " from " + earlier.origin});
      }
      earlier.syllables = entry.syllables;
      earlier.origin = std::move(origin);
    }
  }
  std::array<Groups, 4> groups;  // by word length 1 to 4
  for (const Resolved& entry : resolved) {
    groups[entry.word.size() - 1][entry.word[0]].push_back(&entry);
  }
  for (std::size_t f = 0; f < 4; ++f) {
    if (groups[f].empty()) continue;  // the file stays as it is
    base.bytes[f] = FileLayer(groups[f], counts).Apply(f, base.bytes[f]);
  }
  return base;
}

DictionaryFiles ReadLayeredDictionary(const std::filesystem::path& folder,
                                      const std::vector<std::filesystem::path>& lists,
                                      LayerReport* report) {
  std::vector<UserList> parsed;
  parsed.reserve(lists.size());
  for (const std::filesystem::path& list : lists) parsed.push_back(ReadUserList(list));
  return LayerUserLists(ReadDictionaryFiles(folder), parsed, report);
}

Pinyin MakePinyin(const std::filesystem::path& folder,
                  const std::vector<std::filesystem::path>& lists) {
  return Pinyin(ReadLayeredDictionary(folder, lists));
}

}  // namespace tolvi::words
