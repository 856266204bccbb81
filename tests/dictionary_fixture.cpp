/*
 * Builds small four-file dictionaries in temporary folders for tests and can load them back. The
 * lines of a DictionarySpec are joined with CR LF, turned into UTF-16LE bytes and written by
 * WriteDictionary. FixtureDictionary does this in a folder that its TempFolder member deletes at
 * the end of its life, and LoadFixtureTable runs the whole path and keeps only the loaded table.
 */
#include "tests/dictionary_fixture.h"

#include <unistd.h>

#include "dictionary/reader.h"

#include <atomic>
#include <cstdio>
#include <fstream>
#include <random>
#include <stdexcept>

namespace tolvi::fixtures {

TempFolder::TempFolder() {
  static std::atomic<unsigned> counter{0};
  std::random_device random;
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = "tolvi-test-" + std::to_string(getpid()) + "-" +
                             std::to_string(counter++) + "-" + std::to_string(random());
    std::filesystem::path candidate = base / name;
    // create_directory returns false if the name is already taken, and the loop then tries
    // another; other failures throw.
    if (std::filesystem::create_directory(candidate)) {
      path_ = std::move(candidate);
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TempFolder::~TempFolder() {
  // With an error code, remove_all reports failure without throwing, which a destructor must not
  // do.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string Utf16LeBytes(std::u16string_view text) {
  std::string bytes;
  bytes.reserve(text.size() * 2);
  for (const char16_t unit : text) {
    // Low byte first: 我 (U+6211) becomes 11 62.
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return bytes;
}

std::u16string JoinCrLf(const std::vector<std::u16string>& lines) {
  std::u16string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += u"\r\n";
    text += lines[i];
  }
  return text;
}

void WriteBytes(const std::filesystem::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Also catches a file that could not be opened.
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

namespace {

void WriteLines(const std::filesystem::path& file, const std::vector<std::u16string>& lines,
                const std::u16string& filler) {
  WriteBytes(file, Utf16LeBytes(lines.empty() ? filler : JoinCrLf(lines)));
}

}  // namespace

void WriteDictionary(const std::filesystem::path& folder, const DictionarySpec& tables) {
  // Each filler has one x per character, so its syllable count fits its file.
  WriteLines(folder / "Char.lib", tables.char_lines, u"\uE000x");
  WriteLines(folder / "BiChar.lib", tables.bi_lines, u"\uE000\uE000,x,x");
  WriteLines(folder / "TriChar.lib", tables.tri_lines, u"\uE000\uE000\uE000,x,x,x");
  WriteLines(folder / "QuadrChar.lib", tables.quad_lines, u"\uE000\uE000\uE000\uE000,x,x,x,x");
}

CharTable LoadFixtureTable(const DictionarySpec& tables) {
  FixtureDictionary dictionary(tables);
  CharTable table;
  // The folder is deleted on return.
  LoadDictionaries(dictionary.path(), table);
  return table;
}

std::string Show(std::u16string_view text) {
  std::string shown;
  for (const char16_t unit : text) {
    if (unit >= 0x20 && unit < 0x7F && unit != u'\\') {
      shown.push_back(static_cast<char>(unit));
    } else {
      // Six characters and the terminating null need seven bytes.
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04X", static_cast<unsigned>(unit));
      shown += buffer;
    }
  }
  return shown;
}

}  // namespace tolvi::fixtures
