// Small dictionaries written by tests into a fresh temporary folder.

#ifndef TOLVI_TESTS_DICTIONARY_FIXTURE_H_
#define TOLVI_TESTS_DICTIONARY_FIXTURE_H_

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary/char_table.h"

namespace tolvi::fixtures {

// The lines of the four files, as UTF-16 text without line breaks. A file
// left without lines gets one harmless line under the private-use character
// U+E000, since an empty file does not load.
struct DictionarySpec {
  std::vector<std::u16string> char_lines;
  std::vector<std::u16string> bi_lines;
  std::vector<std::u16string> tri_lines;
  std::vector<std::u16string> quad_lines;
};

// A temporary folder removed again by the destructor.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// UTF-16LE bytes of `text`, no byte-order mark.
std::string Utf16LeBytes(std::u16string_view text);
// Lines joined with CR LF, no line break after the last one.
std::u16string JoinCrLf(const std::vector<std::u16string>& lines);
void WriteBytes(const std::filesystem::path& file, std::string_view bytes);

// Writes Char.lib, BiChar.lib, TriChar.lib and QuadrChar.lib into `folder`.
void WriteDictionary(const std::filesystem::path& folder, const DictionarySpec& tables);

// A folder holding the dictionary, for the life of the object.
class FixtureDictionary {
 public:
  explicit FixtureDictionary(const DictionarySpec& tables) { WriteDictionary(folder_.path(), tables); }
  const std::filesystem::path& path() const { return folder_.path(); }

 private:
  TempFolder folder_;
};

// Writes the dictionary into a temporary folder and loads it into a table.
CharTable LoadFixtureTable(const DictionarySpec& tables);

// Readable form of a UTF-16 string for failure messages: printable ASCII
// as is, everything else as \uXXXX.
std::string Show(std::u16string_view text);

}  // namespace tolvi::fixtures

#endif  // TOLVI_TESTS_DICTIONARY_FIXTURE_H_
