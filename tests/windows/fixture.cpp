/*
 * Supplies the Wine tests with a small working dictionary and a list of ways to damage one. Each
 * damage case is a function that changes one library file in the folder it is given, kept together
 * with that file's name, a line text or null, and an HRESULT. The functions expect a folder that
 * already holds the intact files, and nothing here undoes their changes.
 */
#include "tests/windows/fixture.h"

#include <cstdint>
#include <filesystem>

namespace tolvi::wine_test {

namespace {

using fixtures::JoinCrLf;
using fixtures::Utf16LeBytes;
using fixtures::WriteBytes;

void WriteLines(const std::filesystem::path& file, const std::vector<std::u16string>& lines) {
  WriteBytes(file, Utf16LeBytes(JoinCrLf(lines)));
}

// Removing a file that does not exist is no error; other failures throw.
void Remove(const std::filesystem::path& file) { std::filesystem::remove(file); }

// These are 0x80070002 and 0x8007000D. The second covers malformed text as well as an empty file
// or a folder in a file's place.
const HRESULT kMissing = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
const HRESULT kInvalid = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);

}  // namespace

// Each character used in the words also has a line of its own.
const fixtures::DictionarySpec& FixtureDictionary() {
  static const fixtures::DictionarySpec dictionary{
      .char_lines = {u"我wǒ", u"爱ài", u"北běi", u"京jīng", u"中zhōng", u"国guó", u"人rén",
                     u"西xī", u"安ān"},
      .bi_lines = {u"中国,zhōng,guó", u"西安,xī,ān"},
      .tri_lines = {u"中国人,zhōng,guó,rén"},
      .quad_lines = {u"我爱北京,wǒ,ài,běi,jīng"},
  };
  return dictionary;
}

const std::vector<BrokenDictionary>& BrokenDictionaries() {
  static const std::vector<BrokenDictionary> cases{
      {"Char.lib missing", [](const std::filesystem::path& f) { Remove(f / "Char.lib"); },
       L"Char.lib", nullptr, kMissing},
      {"QuadrChar.lib missing",
       [](const std::filesystem::path& f) { Remove(f / "QuadrChar.lib"); }, L"QuadrChar.lib",
       nullptr, kMissing},
      {"BiChar.lib empty", [](const std::filesystem::path& f) { WriteBytes(f / "BiChar.lib", ""); },
       L"BiChar.lib", nullptr, kInvalid},
      {"Char.lib line 3 begins with a space",
       [](const std::filesystem::path& f) {
         // Two good lines come first, so the expected number shows that lines count from 1.
         WriteLines(f / "Char.lib", {u"我wǒ", u"爱ài", u" 北běi"});
       },
       L"Char.lib", L"line 3", kInvalid},
      {"Char.lib line 2 empty",
       [](const std::filesystem::path& f) { WriteLines(f / "Char.lib", {u"我wǒ", u"", u"爱ài"}); },
       L"Char.lib", L"line 2", kInvalid},
      {"TriChar.lib item with two syllables",
       [](const std::filesystem::path& f) {
         WriteLines(f / "TriChar.lib", {u"中国人,zhōng,guó"});
       },
       L"TriChar.lib", L"line 1", kInvalid},
      {"QuadrChar.lib line 2 with an empty item",
       [](const std::filesystem::path& f) {
         WriteLines(f / "QuadrChar.lib",
                    {u"我爱北京,wǒ,ài,běi,jīng", u"中国人民,zhōng,guó,rén,mín##"});
       },
       L"QuadrChar.lib", L"line 2", kInvalid},
      {"BiChar.lib final line break",
       [](const std::filesystem::path& f) {
         WriteBytes(f / "BiChar.lib", Utf16LeBytes(u"中国,zhōng,guó\r\n"));
       },
       L"BiChar.lib", L"line 2", kInvalid},
      {"a folder named TriChar.lib",
       [](const std::filesystem::path& f) {
         // The file must go first, as a folder cannot be created over it.
         Remove(f / "TriChar.lib");
         std::filesystem::create_directory(f / "TriChar.lib");
       },
       L"TriChar.lib", nullptr, kInvalid},
      // Refused from its size before it is read: a sparse file costs no disk.
      {"Char.lib over 64 MiB",
       [](const std::filesystem::path& f) {
         // 64 MiB is 67108864 bytes; two more make one UTF-16 unit over the limit.
         std::filesystem::resize_file(f / "Char.lib", (std::uintmax_t{64} << 20) + 2);
       },
       L"Char.lib", nullptr, HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE)},
  };
  return cases;
}

}  // namespace tolvi::wine_test
