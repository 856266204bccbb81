// User word lists: a person's own words and readings layered over a
// dictionary folder, for one instance (MakePinyin), for one run of the
// command (tolvipinyin --words) or into a new folder (tolvi-dict build
// --base DIR --words FILE... --out DIR). All three give the same instance.
//
// Format (UTF-8, with or without a byte-order mark; docs/source-format.md):
//   # my names                     '#' starts a comment, to the end of the line
//   词语 cí yǔ                      a word of 2 to 4 characters, one syllable each
//   词语 ci2 yu3                    tone numbers (5 or none: neutral; v or u: for ü)
//   长 cháng                        one character: its default reading
// The word and its syllables are separated by spaces or tabs.
//
// Precedence: the lists are applied over the base folder in the order they
// are given, so a later list wins over an earlier one (and a later line
// over an earlier line of the same list), and every list wins over the
// base. A user word replaces the base entry of the same word and nothing
// else: matching stays forward maximum matching, so a user word is used
// only where it is the longest dictionary word starting at that position.
// With the base word 中华人民 and the user word 中华 zhōng huà, the text
// 中华人民 still reads zhōng huá rén mín; 中华 alone reads zhōng huà.
//
// Nothing here keeps global state; functions are safe to call from several
// threads on different arguments.

#ifndef TOLVI_TOOLS_WORDS_USER_WORDS_H_
#define TOLVI_TOOLS_WORDS_USER_WORDS_H_

#include <tolvi/pinyin.h>

#include <array>
#include <cstddef>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/dict/dict_tool.h"
#include "tools/dict/notation.h"

namespace tolvi::words {

// One entry of a list: a character (its default reading) or a word of 2 to
// 4 characters with one syllable per character, in the dictionary's form
// (tone marks).
struct UserEntry {
  std::u16string word;
  std::vector<std::u16string> syllables;
  std::size_t line = 0;  // 1-based line in its list
};

struct UserList {
  std::string name;  // the file as given, for reports
  std::vector<UserEntry> entries;
};

// Parses a list's bytes. Every faulty line is added to `faults` (name, line
// and what is wrong) and left out of the entries.
UserList ParseUserList(std::string name, std::string_view bytes,
                       std::vector<dict::Problem>& faults);

// The bytes of the word list `file`. Throws DictionaryError naming the file
// when it is missing or cannot be opened (with the system's reason), is no
// regular file (a folder, say, which would otherwise read as an empty list)
// or cannot be read.
std::string ReadUserListBytes(const std::filesystem::path& file);

// Reads and parses the list in `file`. Throws DictionaryError naming the
// file and line of the first fault (with the count of further faults), or
// the file when it cannot be read.
UserList ReadUserList(const std::filesystem::path& file);

// The bytes of the four files of `folder`, unchanged. Throws DictionaryError
// naming a file that cannot be read.
DictionaryFiles ReadDictionaryFiles(const std::filesystem::path& folder);

// What layering did, for the report of tolvi-dict build.
struct LayerReport {
  std::size_t added = 0;      // entries the base did not have
  std::size_t replaced = 0;   // base entries given another reading
  std::size_t unchanged = 0;  // entries that repeat the base's reading
  // A word or character given again with another reading in the lists; the
  // later one wins and is the one named, with the place of the earlier one.
  std::vector<dict::Problem> conflicts;
};

// The base files with the lists applied (precedence above). A base line
// that no entry concerns is kept byte for byte and every line keeps its
// number; the words of one first character stay on that character's line
// (a user word takes the place of the base word it replaces, new words
// follow the line's words), and characters the base has no line for get new
// lines after the last line, in code order. So the result holds every base
// entry the lists do not replace, whatever lengths the lists hold.
DictionaryFiles LayerUserLists(DictionaryFiles base, const std::vector<UserList>& lists,
                               LayerReport* report = nullptr);

// Rewrites the lists' syllables (tone marks) in `notation`, for lists
// layered over a folder that tolvi-dict notation wrote in it. Throws
// DictionaryError naming the list and line of a syllable that has no form
// in the notation.
void WriteInNotation(std::vector<UserList>& lists, dict::Notation notation);

// The files of `folder` with the lists in `lists` read and layered over
// them: what MakePinyin loads and what tolvi-dict build --base folder
// --words lists... writes. With a notation, the folder is one written in it
// and the lists' syllables are rewritten to match (WriteInNotation); the
// result equals the marks folder built with the lists and then written in
// the notation. Throws DictionaryError for a fault in a list (file and
// line) or a base file that cannot be read.
DictionaryFiles ReadLayeredDictionary(const std::filesystem::path& folder,
                                      const std::vector<std::filesystem::path>& lists,
                                      std::optional<dict::Notation> notation = std::nullopt);

// A Pinyin instance from `folder` with the lists in `lists` layered over it,
// without writing any file: the same instance as one created from the
// folder that tolvi-dict build --base folder --words lists... writes.
// Throws DictionaryError for a fault in the folder or in a list (file and
// line), or std::bad_alloc.
Pinyin MakePinyin(const std::filesystem::path& folder,
                  const std::vector<std::filesystem::path>& lists);

// The folders and lists of tolvi-dict build [--base DIR] --words FILE...
// --out DIR, as given.
struct LayeredBuildRequest {
  std::optional<std::filesystem::path> base;  // none: the shipped folder
  std::filesystem::path out;
  std::vector<std::string> lists;  // the word lists' names, in order
};

// Writes the base folder (default `shipped`) with the lists layered over it
// to the `out` folder, reports the entries added and replaced and every
// conflict between list entries to `out`, and checks the written folder.
// Faulty list lines are all reported to `err` (file:line: fault) and nothing
// is written. Returns 0, 1 (faulty lines, a check problem) or 2 (no base,
// or `out` is the base). Throws DictionaryError or std::runtime_error for a
// file that cannot be read or written.
int RunLayeredBuild(const LayeredBuildRequest& request, const std::filesystem::path& shipped,
                    std::ostream& out, std::ostream& err);

}  // namespace tolvi::words

#endif  // TOLVI_TOOLS_WORDS_USER_WORDS_H_
