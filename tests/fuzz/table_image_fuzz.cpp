// The compiled table image readers (DecodeTableImage, and
// ViewPreparedTableImage, whose table reads the image in place), fed the
// image of a small dictionary with bytes of it overwritten. A reader must
// refuse a damaged image with a reason, or give a table that is safe to
// prepare and convert with (the sanitizers watch every read); an image
// whose bytes that the reader uses changed must be refused unless its
// hashes are set again to match them; an image left as it was must load and
// convert exactly like the dictionary loaded from its files.
//
// Input layout: 1 control byte (bits 0 to 2: the pair, 6 and 7 naming no
// layout; bit 3: seal the image, that is set its hash to its bytes, so the
// checks behind the hash are reached), then patches of 4 bytes place and
// up to 8 bytes data: the place's first byte holds the length (low 3 bits,
// 1 to 8) and, in its top bit, whether the place counts from the image's
// start within its first 4 KiB (the header and the first word keys) rather
// than anywhere; the other 3 bytes give the place, little-endian.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "convert/annotate.h"
#include "convert/inline.h"
#include "convert/readings.h"
#include "dictionary/char_table.h"
#include "dictionary/reader.h"
#include "dictionary/style.h"
#include "tests/dictionary_fixture.h"
#include "tests/fuzz/fuzz_check.h"
#include "tools/image/table_image.h"

namespace tolvi {
namespace {

using fixtures::DictionarySpec;
using fixtures::FixtureDictionary;
using fixtures::Show;
using fuzz::Fail;

const DictionarySpec& Tables() {
  static const DictionarySpec tables{
      .char_lines = {u"中zhōng", u"国guó", u"人rén", u"我wǒ", u"们men", u"西xī", u"安ān",
                     u"啊a", u"!a", u"了 le"},
      .bi_lines = {u"中国,zhōng,guó#中人,zhōng,rén", u"西安,xī,ān", u"我们,wǒ,men"},
      .tri_lines = {u"中国人,zhōng,guó,rén"},
      .quad_lines = {u"我们中国,wǒ,men,zhōng,guó"}};
  return tables;
}

std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The image of the dictionary and the hash of its files, for the session.
struct Base {
  FixtureDictionary dictionary{Tables()};
  std::string image;
  std::array<image::ImagePart, image::kImageParts> parts;
  std::uint64_t files_hash = 0;
  Base() {
    image::CompileTableImage(dictionary.path());
    image = ReadAll(dictionary.path() / image::kImageFileName);
    parts = *image::ReadImageParts(image);
    std::array<std::string, 4> files;
    for (std::size_t f = 0; f < files.size(); ++f) {
      files[f] = ReadAll(dictionary.path() / kDictionaryFileNames[f]);
    }
    files_hash = image::HashDictionaryBytes({files[0], files[1], files[2], files[3]});
  }
};

Base& Shared() {
  static Base* base = new Base();  // lives until the process ends
  return *base;
}

// Which tables read the byte at `place` of the compiled image: bit 0 the
// table as loaded, bit 1 the prepared one; both for the header, none for
// the padding between parts.
int ReadersOf(std::size_t place) {
  const auto& parts = Shared().parts;
  if (place < parts[0].offset) return 3;
  for (std::size_t part = 0; part < parts.size(); ++part) {
    if (place >= parts[part].offset && place < parts[part].offset + parts[part].bytes) {
      return (image::LoadedTableReads(part) ? 1 : 0) | (image::PreparedTableReads(part) ? 2 : 0);
    }
  }
  return 0;
}

const std::u16string& SampleText() {
  static const std::u16string text =
      u"我们中国人。中国 人!\r\n西安啊了A\u3000\U0001F600\u4E00\r\n  中人我们中国.";
  return text;
}

std::u16string Convert(CharTable& table, int pair) {
  const auto Flag0 = static_cast<std::uint8_t>(pair / 3);
  const auto flag1 = static_cast<std::uint8_t>(pair % 3);
  PrepareStyle(table, Flag0, flag1);
  std::u16string text = SampleText();
  switch (pair) {
    case 0: return AnnotateByWord(table, text, 11);
    case 1: return InlineByWord(table, text);
    case 2: return ReadingsByWord(table, text);
    case 3: return AnnotateBySyllable(table, text, 11);
    case 4: return InlineBySyllable(table, text);
    default: return ReadingsBySyllable(table, text);
  }
}

// What the dictionary loaded from its files gives, per pair.
const std::u16string& Reference(int pair) {
  static const std::array<std::u16string, 6> results = [] {
    std::array<std::u16string, 6> all;
    for (int p = 0; p < 6; ++p) {
      CharTable table;
      LoadDictionaries(Shared().dictionary.path(), table);
      all[static_cast<std::size_t>(p)] = Convert(table, p);
    }
    return all;
  }();
  return results[static_cast<std::size_t>(pair)];
}

}  // namespace
}  // namespace tolvi

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tolvi;
  if (size < 1) return 0;
  Base& base = Shared();
  const int pair = data[0] & 7;
  const bool seal = (data[0] & 8) != 0;
  // The patches go into the image in place and are undone afterwards: a
  // fresh copy of the whole image per input would cost more than the rest.
  std::string& image = base.image;
  const std::string start(image, 0, std::min<std::size_t>(4096, image.size()));
  std::vector<std::pair<std::size_t, char>> undo;  // place and byte before, in order
  for (std::size_t at = 1; at + 4 <= size;) {
    const std::size_t length = 1 + (data[at] & 7);
    const bool near_start = (data[at] & 0x80) != 0;
    std::size_t place = data[at + 1] | data[at + 2] << 8 | std::size_t{data[at + 3]} << 16;
    place %= near_start ? start.size() : image.size();
    at += 4;
    for (std::size_t i = 0; i < length && at < size && place + i < image.size(); ++i, ++at) {
      undo.emplace_back(place + i, image[place + i]);
      image[place + i] = static_cast<char>(data[at]);
    }
  }
  // Patches may overlap and put bytes back: compare with the first byte
  // saved for each place.
  std::map<std::size_t, char> original;
  for (const auto& [place, byte] : undo) original.try_emplace(place, byte);
  // Whether bytes that each table reads changed: bit 0 the table as
  // loaded, bit 1 the prepared one.
  int changed_for = 0;
  for (const auto& [place, byte] : original) {
    if (image[place] != byte) changed_for |= ReadersOf(place);
  }
  if (seal) image::SealImage(image);
  std::string why;
  std::unique_ptr<CharTable> table = image::DecodeTableImage(image, base.files_hash, &why);
  // The prepared table reads the image in place: it converts before the
  // patches are undone.
  std::string prepared_why;
  std::unique_ptr<CharTable> prepared =
      image::ViewPreparedTableImage(image, nullptr, base.files_hash, &prepared_why);
  const bool prepared_read = prepared != nullptr;
  std::u16string prepared_result;
  if (prepared) {
    std::u16string text = SampleText();
    prepared_result = ReadingsByWord(*prepared, text);
    prepared.reset();
  }
  for (auto it = undo.rbegin(); it != undo.rend(); ++it) image[it->first] = it->second;
  image.replace(0, start.size(), start);

  if (!prepared_read) {
    if (prepared_why.empty()) Fail("an image was refused without a reason");
    if ((changed_for & 2) == 0) Fail("the image as compiled was refused: " + prepared_why);
  } else if ((changed_for & 2) != 0) {
    if (!seal) Fail("an image with changed bytes and its old hash was accepted (prepared table)");
  } else if (prepared_result != Reference(2)) {
    Fail("the prepared table converts otherwise than the files: " + Show(prepared_result) +
         ", expected " + Show(Reference(2)));
  }
  if (!table) {
    if (why.empty()) Fail("an image was refused without a reason");
    if ((changed_for & 1) == 0) Fail("the image as compiled was refused: " + why);
    return 0;
  }
  if ((changed_for & 1) != 0 && !seal) Fail("an image with changed bytes and its old hash was accepted");
  if (pair > 5) {
    PrepareStyle(*table, 2, 0);  // names no layout: leaves the table alone
    return 0;
  }
  const std::u16string result = Convert(*table, pair);
  if ((changed_for & 1) == 0 && result != Reference(pair)) {
    Fail("the image as compiled converts otherwise than the files: " + Show(result) +
         ", expected " + Show(Reference(pair)));
  }
  return 0;
}
