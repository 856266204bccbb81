// Reading the four dictionary files into a CharTable.
//
// Each file is UTF-16 little-endian taken exactly as it is (no byte-order
// mark is recognised; a final odd byte is ignored), read with one read of its
// whole length and split into lines at CR LF only. See docs/dictionary-format.md.
//
// LoadDictionaries reads each file straight into one buffer of code units
// that serves all four in turn and takes its lines from there as it goes,
// so loading holds no copy of a file's bytes and no list of its lines, and
// it sizes the table's text arena once, from the files' sizes.

#ifndef TOLVI_DICTIONARY_READER_H_
#define TOLVI_DICTIONARY_READER_H_

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dictionary/char_table.h"

namespace tolvi {

// The four files of a dictionary folder, in the order they are loaded: the
// characters' readings, then the words of two, three and four characters.
inline constexpr std::array<const char*, 4> kDictionaryFileNames = {"Char.lib", "BiChar.lib",
                                                                    "TriChar.lib", "QuadrChar.lib"};

// The lines of one dictionary file. `lines` are views into `text`, so they
// live as long as this object and no longer; moving or copying the object
// points the new object's views at its own text (a short text lives inside
// the string object itself, and would otherwise be left behind).
struct DictionaryLines {
  std::u16string text;
  std::vector<std::u16string_view> lines;

  DictionaryLines() = default;
  DictionaryLines(DictionaryLines&& other) noexcept { *this = std::move(other); }
  DictionaryLines(const DictionaryLines& other) { *this = other; }
  DictionaryLines& operator=(DictionaryLines&& other) noexcept {
    if (this == &other) return *this;
    const char16_t* const old_base = other.text.data();
    text = std::move(other.text);
    lines = std::move(other.lines);
    Rebase(old_base);
    other.text.clear();
    other.lines.clear();
    return *this;
  }
  DictionaryLines& operator=(const DictionaryLines& other) {
    if (this == &other) return *this;
    text = other.text;
    lines = other.lines;
    Rebase(other.text.data());
    return *this;
  }

 private:
  // Points every view, now relative to `old_base`, at the same place of `text`.
  void Rebase(const char16_t* old_base) {
    for (std::u16string_view& line : lines) {
      line = std::u16string_view(text.data() + (line.data() - old_base), line.size());
    }
  }
};

// Splits UTF-16LE bytes into lines at every CR LF. A lone CR or LF stays in
// its line; a trailing CR LF yields a final empty line.
DictionaryLines SplitDictionaryBytes(std::string_view bytes);

// Reads and splits one file. Throws DictionaryError
// (<tolvi/dictionary_error.h>) with the fault kNotRegularFile for anything but a
// regular file, kTooLarge above kMaxDictionaryFileBytes (both found before
// the file is opened, so a named pipe never blocks), kCannotOpen,
// kCannotRead or kEmpty.
DictionaryLines ReadDictionaryFile(const std::filesystem::path& file);
// The file's bytes, checked and read as ReadDictionaryFile does, unsplit.
std::string ReadDictionaryBytes(const std::filesystem::path& file);

// Fills `table` from the four kDictionaryFileNames in `folder`, in that
// order. REQUIRES: `table` is freshly constructed.
// Throws DictionaryError naming the file, line and fault.
void LoadDictionaries(const std::filesystem::path& folder, CharTable& table);
// The same from the four files' bytes in memory, in that order, as the
// reader gives them; errors name the files as if they lay in `folder`.
void LoadDictionaries(const std::filesystem::path& folder, const std::array<std::string, 4>& files,
                      CharTable& table);

// The steps of LoadDictionaries, one file at a time, to be called in its
// order (the dictionary loader's fuzz target drives them so). Each takes
// the lines from `lines.text` itself, as SplitDictionaryBytes cut them into
// `lines.lines`. `file` only names the file in errors.
void LoadCharLines(const DictionaryLines& lines, const std::filesystem::path& file,
                   CharTable& table);
template <int N>
void LoadWordLines(const DictionaryLines& lines, const std::filesystem::path& file,
                   CharTable& table);
// Gives every record without a reading kNoReading and builds the word
// indexes; the last step of LoadDictionaries.
void FinishLoading(CharTable& table);

}  // namespace tolvi

#endif  // TOLVI_DICTIONARY_READER_H_
