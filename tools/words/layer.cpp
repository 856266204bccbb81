// Layering user word lists over the four dictionary files.

#include <algorithm>
#include <map>
#include <unordered_map>

#include "dictionary/reader.h"
#include "tools/dict/text_rules.h"
#include "tools/toolbox/paths.h"
#include "tools/words/user_words.h"

namespace tolvi::words {

namespace {

std::string Shown(const UserEntry& entry) {
  std::u16string text = entry.word;
  for (const std::u16string& syllable : entry.syllables) text += u' ' + syllable;
  return dict::EncodeUtf8(text);
}

// The text a line of the file gives an entry: the key and its reading in
// Char.lib, the item "word,syllable,..." in a word file.
std::u16string EntryText(const UserEntry& entry) {
  if (entry.word.size() == 1) return entry.word + entry.syllables[0];
  std::u16string item = entry.word;
  for (const std::u16string& syllable : entry.syllables) item += u',' + syllable;
  return item;
}

// The entries of one file, by the first character of their word.
using Groups = std::map<char16_t, std::vector<const UserEntry*>>;

// The first code unit `unit` at or after byte `from` of the UTF-16LE bytes
// `text` (at an even offset), or npos.
std::size_t FindUnit(std::string_view text, char16_t unit, std::size_t from) {
  const char pattern[2] = {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
  for (std::size_t at = text.find(std::string_view(pattern, 2), from); at != std::string_view::npos;
       at = text.find(std::string_view(pattern, 2), at + 1)) {
    if (at % 2 == 0) return at;
  }
  return std::string_view::npos;
}

// Whether the UTF-16LE bytes `text` hold '#' at byte `at`.
bool HashAt(std::string_view text, std::size_t at) {
  return text[at] == '#' && text[at + 1] == '\0';
}

// Applies the entries of one file to its bytes. Lines are found and
// rewritten as UTF-16LE bytes, never decoded whole, so layering a thousand
// words over a file costs little more than one copy of it.
class FileLayer {
 public:
  FileLayer(const Groups& groups, LayerReport& report) : groups_(groups), report_(report) {}

  // `bytes` with the groups applied.
  std::string Apply(std::size_t file_index, const std::string& bytes) {
    // The loader ignores a final odd byte, and so does this.
    const std::string_view text(bytes.data(), bytes.size() & ~std::size_t{1});
    const auto key_at = [&text](std::size_t at) {
      return static_cast<char16_t>(static_cast<unsigned char>(text[at]) |
                                   static_cast<unsigned char>(text[at + 1]) << 8);
    };
    // The last line of each key wins in the loader, so that is the one to
    // rewrite. Lines are split at every CR LF, as the loader splits them.
    std::vector<bool> wanted(65536, false);
    for (const auto& [key, entries] : groups_) wanted[key] = true;
    std::unordered_map<char16_t, std::pair<std::size_t, std::size_t>> last_line;  // bytes
    std::size_t start = 0;
    const auto note = [&](std::size_t end) {
      if (end > start && wanted[key_at(start)]) last_line[key_at(start)] = {start, end};
    };
    for (std::size_t cr = FindUnit(text, u'\r', 0); cr != std::string_view::npos;
         cr = FindUnit(text, u'\r', cr + 2)) {
      if (cr + 4 > text.size() || key_at(cr + 2) != u'\n') continue;
      note(cr);
      start = cr + 4;
      cr += 2;
    }
    note(text.size());

    std::map<std::size_t, std::pair<std::size_t, char16_t>> rewritten;  // start: end, key
    for (const auto& [key, span] : last_line) rewritten[span.first] = {span.second, key};
    std::string result;
    result.reserve(text.size() + 128 * groups_.size());
    std::size_t copied = 0;  // bytes of `text` already in `result`
    for (const auto& [line_start, line] : rewritten) {
      result.append(text, copied, line_start - copied);
      const std::string_view old = text.substr(line_start, line.first - line_start);
      if (file_index == 0) {
        CharLine(old, groups_.at(line.second).front(), result);
      } else {
        WordLine(old, groups_.at(line.second), result);
      }
      copied = line.first;
    }
    result.append(text, copied);
    for (const auto& [key, entries] : groups_) {
      if (last_line.count(key) != 0) continue;
      if (!result.empty()) result += dict::EncodeUtf16Le(u"\r\n");
      for (const UserEntry* entry : entries) {
        if (entry != entries.front()) result += dict::EncodeUtf16Le(u"#");
        result += dict::EncodeUtf16Le(EntryText(*entry));
        ++report_.added;
      }
    }
    return result;
  }

 private:
  // The line of the character, with its reading and nothing after it.
  void CharLine(std::string_view line, const UserEntry* entry, std::string& out) {
    const std::size_t space = FindUnit(line, u' ', 2);
    const std::string_view reading =
        line.substr(2, space == std::string_view::npos ? space : space - 2);
    ++(reading == dict::EncodeUtf16Le(entry->syllables[0]) ? report_.unchanged : report_.replaced);
    out += dict::EncodeUtf16Le(EntryText(*entry));
  }

  // The base line's items with each user word in the place of the base item
  // of the same word (later copies of it are dropped; the loader would
  // never match them), then the user words the line did not have.
  void WordLine(std::string_view line, const std::vector<const UserEntry*>& entries,
                std::string& out) {
    struct Item {
      std::size_t begin;  // bytes, where the word starts
      std::size_t end;    // the '#' after it, or the end of the line
      std::size_t user;   // index into `entries`
    };
    std::vector<Item> items;  // the items of the user words, in line order
    for (std::size_t user = 0; user < entries.size(); ++user) {
      const std::string head = dict::EncodeUtf16Le(entries[user]->word + u',');
      for (std::size_t at = line.find(head); at != std::string_view::npos;
           at = line.find(head, at + 1)) {
        if (at % 2 != 0 || (at != 0 && !HashAt(line, at - 2))) continue;
        const std::size_t end = FindUnit(line, u'#', at);
        items.push_back({at, end == std::string_view::npos ? line.size() : end, user});
      }
    }
    std::sort(items.begin(), items.end(),
              [](const Item& a, const Item& b) { return a.begin < b.begin; });
    std::vector<bool> placed(entries.size(), false);
    std::size_t copied = 0;
    for (const Item& item : items) {
      if (placed[item.user]) {
        // A later copy goes, with the '#' before it.
        out.append(line, copied, item.begin - 2 - copied);
        copied = item.end;
        continue;
      }
      placed[item.user] = true;
      out.append(line, copied, item.begin - copied);
      const std::string replacement = dict::EncodeUtf16Le(EntryText(*entries[item.user]));
      const bool same = line.substr(item.begin, item.end - item.begin) == replacement;
      ++(same ? report_.unchanged : report_.replaced);
      out += replacement;
      copied = item.end;
    }
    out.append(line, copied);
    for (std::size_t user = 0; user < entries.size(); ++user) {
      if (placed[user]) continue;
      out += dict::EncodeUtf16Le(u"#");
      out += dict::EncodeUtf16Le(EntryText(*entries[user]));
      ++report_.added;
    }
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
  // The entry that won for each word, with its list; the lists outlive
  // this, so words are looked up by views into them.
  struct Resolved {
    const UserEntry* entry;
    const UserList* list;
  };
  std::vector<Resolved> resolved;
  std::unordered_map<std::u16string_view, std::size_t> index;
  for (const UserList& list : lists) {
    for (const UserEntry& entry : list.entries) {
      const auto [found, fresh] = index.emplace(entry.word, resolved.size());
      if (fresh) {
        resolved.push_back({&entry, &list});
        continue;
      }
      Resolved& earlier = resolved[found->second];
      if (earlier.entry->syllables != entry.syllables) {
        counts.conflicts.push_back(
            dict::Problem{list.name, entry.line,
                          Shown(entry) + " overrides " + Shown(*earlier.entry) + " from " +
                              earlier.list->name + ":" + std::to_string(earlier.entry->line)});
      }
      earlier = {&entry, &list};
    }
  }
  std::array<Groups, 4> groups;  // by word length 1 to 4
  for (const Resolved& winner : resolved) {
    const std::u16string& word = winner.entry->word;
    groups[word.size() - 1][word[0]].push_back(winner.entry);
  }
  for (std::size_t f = 0; f < 4; ++f) {
    if (groups[f].empty()) continue;  // the file stays as it is
    base.bytes[f] = FileLayer(groups[f], counts).Apply(f, base.bytes[f]);
  }
  return base;
}

void WriteInNotation(std::vector<UserList>& lists, dict::Notation notation) {
  for (UserList& list : lists) {
    for (UserEntry& entry : list.entries) {
      for (std::u16string& syllable : entry.syllables) {
        std::optional<std::u16string> written = dict::ConvertSyllable(syllable, notation);
        if (!written) {
          throw DictionaryError(DictionaryFault::kMalformed, toolbox::PathFromUtf8(list.name),
                                entry.line, dict::NoFormFault(syllable, notation));
        }
        syllable = std::move(*written);
      }
    }
  }
}

DictionaryFiles ReadLayeredDictionary(const std::filesystem::path& folder,
                                      const std::vector<std::filesystem::path>& lists,
                                      std::optional<dict::Notation> notation) {
  std::vector<UserList> parsed;
  parsed.reserve(lists.size());
  for (const std::filesystem::path& list : lists) parsed.push_back(ReadUserList(list));
  if (notation) WriteInNotation(parsed, *notation);
  return LayerUserLists(ReadDictionaryFiles(folder), parsed);
}

Pinyin MakePinyin(const std::filesystem::path& folder,
                  const std::vector<std::filesystem::path>& lists) {
  return Pinyin(ReadLayeredDictionary(folder, lists));
}

}  // namespace tolvi::words
