// tolvi-dict: builds the four dictionary files from plain source lists and
// checks an existing dictionary folder the way the engine's loader reads it.
//
// Source lists (UTF-8, one entry per line, docs/source-format.md):
//   character list   了<TAB>le,liǎo,liào       readings, most common first
//   word list        了解<TAB>liǎo jiě          one syllable per character
// Sources are given in priority order: when a character or word appears
// again, the first occurrence wins and the later one is reported as skipped.
//
// Every function here is free of global state; `RunDictTool` is what `main`
// calls and what the tests call.

#ifndef TOLVI_TOOLS_DICT_DICT_TOOL_H_
#define TOLVI_TOOLS_DICT_DICT_TOOL_H_

#include <array>
#include <cstddef>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/dict/notation.h"
#include "tools/toolbox/utf8.h"

namespace tolvi::dict {

// One finding: a skipped source entry or a fault in a dictionary file.
struct Problem {
  std::string file;      // as given (source name or path of the .lib file)
  std::size_t line = 0;  // 1-based; 0 when the finding concerns the whole file
  std::string fault;
};
// "file:line: fault", or "file: fault" for line 0.
std::string FormatProblem(const Problem& problem);

// A source list: the name used in reports, and its UTF-8 text.
struct SourceText {
  std::string name;
  std::string text;
};

// The file names in the order the loader reads them: Char.lib, BiChar.lib,
// TriChar.lib, QuadrChar.lib.
extern const std::array<const char*, 4> kLibFileNames;

struct BuiltDictionary {
  // Contents of the four files in kLibFileNames order: UTF-16LE without a
  // byte-order mark, CR LF between lines, no line break after the last.
  std::array<std::string, 4> files;
  // Every entry that was left out, with its source, line and reason.
  std::vector<Problem> skipped;
  std::size_t characters = 0;
  // Words of 2, 3 and 4 characters.
  std::array<std::size_t, 3> words{};
};

// Thrown when one of the four files would be empty (the loader refuses an
// empty file). Carries the entries skipped up to then: they usually tell why
// nothing was left (no tab, tone numbers where marks belong, ...).
class EmptyDictionaryFile : public std::runtime_error {
 public:
  EmptyDictionaryFile(const std::string& what, std::vector<Problem> skipped)
      : std::runtime_error(what), skipped_(std::move(skipped)) {}
  const std::vector<Problem>& skipped() const { return skipped_; }

 private:
  std::vector<Problem> skipped_;
};

// Compiles the sources. Characters and words keep the first occurrence in
// priority order (the vector order, then line order). Lines are ordered by
// their key's code unit; the items of a word line by priority order.
// Throws EmptyDictionaryFile when one of the four files would be empty.
BuiltDictionary BuildDictionary(const std::vector<SourceText>& char_sources,
                                const std::vector<SourceText>& word_sources);

// UTF-16LE bytes of `text`, without a byte-order mark (the tools' codec,
// tools/toolbox/utf8.h).
using toolbox::EncodeUtf16Le;

// UTF-16LE bytes of `lines` joined by CR LF, as a dictionary file holds
// them.
std::string EncodeLines(const std::vector<std::u16string>& lines);

// Writes the four files into `folder`, created when missing. Throws
// std::runtime_error naming the folder when it cannot be created (a file of
// that name, say) or a file when it cannot be written.
void WriteDictionaryFolder(const std::filesystem::path& folder, const BuiltDictionary& built);

// Every problem of the dictionary in `folder`: everything that makes the
// loader fail (a missing or empty file, an empty line, a Char.lib line that
// begins with a space, a word item with too few fields) and everything the
// loader would accept silently but that is wrong (a character or word given
// twice, a word not filed under its first character, a syllable that is not
// valid toned Pinyin, a byte-order mark, a final line break, ...). Empty
// when the folder is sound. With a `notation`, the readings and syllables
// are checked as written in it (a folder tolvi-dict notation wrote) instead
// of in tone marks.
std::vector<Problem> CheckDictionaryFolder(const std::filesystem::path& folder,
                                           std::optional<Notation> notation = std::nullopt);

// The notation a folder is written in: nothing when it is sound in tone
// marks (or in no notation at all, so that its problems are told in tone
// marks), else the first notation in which CheckDictionaryFolder finds no
// problem.
std::optional<Notation> FolderNotation(const std::filesystem::path& folder);
// The first notation in which CheckDictionaryFolder finds no problem, or
// nothing (tone marks are not tried).
std::optional<Notation> SoundNotation(const std::filesystem::path& folder);

// The command line, without the program name:
//   build OUT_DIR [--report FILE] (--chars FILE | --words FILE)...
//   build [--base DIR] --words FILE... --out DIR   (user word lists,
//         tools/words/user_words.h; the base defaults to `shipped`)
//   check DIR
//   compile DIR   (the table image, tools/image/table_image.h)
//   notation --to numbers|none|zhuyin|initials SRC DST   (notation.h)
//   --help (also -h, help): what each command does, with examples
// Returns the exit status: 0 success, 1 problems found or a failure, 2 a
// usage error. Results go to `out`, problems and errors to `err`.
int RunDictTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                const std::filesystem::path& shipped = {});

}  // namespace tolvi::dict

#endif  // TOLVI_TOOLS_DICT_DICT_TOOL_H_
