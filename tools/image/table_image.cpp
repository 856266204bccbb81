#include "tools/image/table_image.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include <tolvi/dictionary_error.h>

#include "dictionary/reader.h"
#include "tools/image/mapped_file.h"

#ifndef TOLVI_VERSION
#define TOLVI_VERSION "unknown"
#endif
// The hash of the sources of what an image holds, written by the build
// (tools/image/CMakeLists.txt); 0 where this file is compiled without it.
#if __has_include("tools/image/source_stamp.h")
#include "tools/image/source_stamp.h"
#else
#define TOLVI_IMAGE_SOURCE_STAMP 0
#endif

namespace tolvi {

// Reaches the private arrays of a CharTable and its indexes (a friend of
// both, char_table.h), for the image's encoder and decoder only.
class TableImageParts {
 public:
  static constexpr std::size_t kVectorParts = 12;

  // Calls f on each of the table's arrays but the records, in image order.
  template <class Table, class F>
  static void ForEachVector(Table& table, F&& f) {
    f(table.arena_);
    f(table.bi_.WordChars);
    f(table.bi_.Words);
    f(table.tri_.WordChars);
    f(table.tri_.Words);
    f(table.quad_.WordChars);
    f(table.quad_.Words);
    f(table.pairs_.slots_);
    f(table.tri_index_.slots_);
    f(table.quad_index_.slots_);
    f(table.pair_filter_);
    f(table.OneCharReadingCodes);
  }
  static const CharRecord* Records(const CharTable& table) { return table.records_.get(); }
  static CharRecord* Records(CharTable& table) { return table.records_.get(); }
  static std::size_t ArenaUsed(const CharTable& table) { return table.arena_used_; }
  static bool LineBreaks(const CharTable& table) { return table.words_hold_line_breaks_; }
  static std::size_t FilterWords() { return (std::size_t{1} << CharTable::kFilterBits) / 64; }
  static std::uint64_t SlotSizes() {
    return sizeof(KeyIndex<std::uint32_t>::Slot) | sizeof(KeyIndex<std::uint64_t>::Slot) << 8;
  }

  static void SetScalars(CharTable& table, std::size_t arena_used, bool line_breaks) {
    table.arena_used_ = arena_used;
    table.words_hold_line_breaks_ = line_breaks;
    FinishIndex(table.pairs_);
    FinishIndex(table.tri_index_);
    FinishIndex(table.quad_index_);
    table.BuildLongerFilter();
  }

  // Everything a reader of the table relies on: texts inside the arena,
  // word ranges inside their stores, indexes that end every search and
  // name existing entries. Empty when sound, else what is wrong.
  static std::string Check(const CharTable& table) {
    if (table.arena_used_ + CharTable::kTextPadding > table.arena_.size()) {
      return "the text arena is shorter than its texts";
    }
    const auto text_ok = [&](const TextRef& text) {
      return text.length <= text.capacity &&
             std::uint64_t{text.offset} + text.capacity <= table.arena_used_;
    };
    for (std::size_t code = 0; code < CharTable::kSize; ++code) {
      const CharRecord& record = table.records_[code];
      if (!text_ok(record.Reading)) return "a reading lies outside the text arena";
      if (!ListOk(record.Bi, table.bi_) || !ListOk(record.Tri, table.tri_) ||
          !ListOk(record.Quad, table.quad_)) {
        return "a word list lies outside its word store";
      }
    }
    if (!StoreOk(table.bi_, text_ok) || !StoreOk(table.tri_, text_ok) ||
        !StoreOk(table.quad_, text_ok)) {
      return "a word store is inconsistent or a syllable lies outside the text arena";
    }
    if (!IndexOk(table.pairs_, table.bi_.Words.size(), CharTable::kBiIndexMask) ||
        !IndexOk(table.tri_index_, table.tri_.Words.size(), ~std::uint32_t{0}) ||
        !IndexOk(table.quad_index_, table.quad_.Words.size(), ~std::uint32_t{0})) {
      return "a word index is malformed";
    }
    if (table.pair_filter_.size() != FilterWords()) return "the pair filter has the wrong size";
    for (const std::int32_t code : table.OneCharReadingCodes) {
      if (code < -32768 || code > 32767) return "the one-unit readings list names no code unit";
    }
    return {};
  }

 private:
  template <class Key>
  static void FinishIndex(KeyIndex<Key>& index) {
    index.mask_ = index.slots_.empty() ? 0 : index.slots_.size() - 1;
    index.used_ = 0;
    for (const auto& slot : index.slots_) index.used_ += slot.value != KeyIndex<Key>::kNone;
  }
  template <int N>
  static bool ListOk(const WordList& list, const WordStore<N>& store) {
    return list.Count >= 0 &&
           std::uint64_t{list.First} + static_cast<std::uint64_t>(list.Count) <= store.Words.size();
  }
  template <int N, class TextOk>
  static bool StoreOk(const WordStore<N>& store, const TextOk& text_ok) {
    if (store.WordChars.size() != store.Words.size()) return false;
    for (const WordRecord<N>& word : store.Words) {
      for (const TextRef& syllable : word.Syllables) {
        if (!text_ok(syllable)) return false;
      }
    }
    return true;
  }
  // A power-of-two slot count (or none) with at least one empty slot, so
  // that every probe loop ends, and values that name entries of the store.
  template <class Key>
  static bool IndexOk(const KeyIndex<Key>& index, std::size_t entries, std::uint32_t value_mask) {
    const std::size_t size = index.slots_.size();
    if (size == 0) return true;
    if ((size & (size - 1)) != 0 || index.used_ >= size) return false;
    for (const auto& slot : index.slots_) {
      const std::uint32_t entry = slot.value & value_mask;  // entry + 1, or 0
      if (entry > entries) return false;
    }
    return true;
  }
};

}  // namespace tolvi

namespace tolvi::image {

namespace {

constexpr char kMagic[8] = {'T', 'O', 'L', 'V', 'I', 'I', 'M', 'G'};
constexpr std::uint32_t kFormatVersion = 4;
constexpr std::uint32_t kByteOrderMark = 0x01020304;
constexpr std::size_t kAlignment = 64;
constexpr std::size_t kParts = TableImageParts::kVectorParts + 1;  // the records first
static_assert(kParts == kImageParts);
// The image of the largest table the loader accepts is far below this.
constexpr std::size_t kMaxImageBytes = std::size_t{1} << 30;

struct Header {
  char magic[8];
  std::uint32_t version;
  std::uint32_t byte_order;
  // sizeof CharRecord, TextRef, the three word records, both index slots
  // and a pointer: a build whose records differ refuses the image.
  std::uint64_t layout[4];
  char program[16];  // the program version that wrote the image
  std::uint64_t source_stamp;  // TOLVI_IMAGE_SOURCE_STAMP of that program
  std::uint64_t files_hash;
  std::uint64_t image_hash;  // of every byte of the image, this field taken as zero
  std::uint64_t arena_used;
  std::uint64_t flags;  // bit 0: a dictionary word holds CR or LF
  std::uint64_t part_offset[kParts];
  std::uint64_t part_count[kParts];  // elements, not bytes
};
static_assert(std::is_trivially_copyable_v<Header>);
constexpr std::size_t kHeaderBytes = (sizeof(Header) + kAlignment - 1) / kAlignment * kAlignment;

void Layout(std::uint64_t (&layout)[4]) {
  layout[0] = sizeof(CharRecord) | sizeof(TextRef) << 16 | std::uint64_t{sizeof(WordList)} << 32;
  layout[1] = sizeof(BiWord) | sizeof(TriWord) << 16 | std::uint64_t{sizeof(QuadWord)} << 32;
  layout[2] = TableImageParts::SlotSizes();
  layout[3] = sizeof(void*) | alignof(std::max_align_t) << 8;
}

void Program(char (&program)[16]) {
  std::memset(program, 0, sizeof program);
  const std::string_view version = TOLVI_VERSION;
  std::memcpy(program, version.data(), std::min(version.size(), sizeof program - 1));
}

std::size_t Aligned(std::size_t offset) { return (offset + kAlignment - 1) / kAlignment * kAlignment; }

std::uint64_t Mix(std::uint64_t h) {
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ull;
  h ^= h >> 33;
  return h;
}

// The hash of the image's bytes with its own hash field taken as zero: the
// header's fields, its padding and every part.
std::uint64_t ImageHash(std::string_view image) {
  char header[kHeaderBytes];
  std::memcpy(header, image.data(), kHeaderBytes);
  std::memset(header + offsetof(Header, image_hash), 0, sizeof(std::uint64_t));
  return HashBytes(std::string_view(header, kHeaderBytes), HashBytes(image.substr(kHeaderBytes)));
}

}  // namespace

std::uint64_t HashBytes(std::string_view bytes, std::uint64_t seed) {
  constexpr std::uint64_t kPrime = 0x100000001b3ull;
  constexpr std::uint64_t kBasis = 0xcbf29ce484222325ull;
  // Eight independent lanes keep the multiplier busy: about twice the
  // speed of four, near the memory's.
  constexpr std::size_t kLanes = 8;
  std::uint64_t lane[kLanes];
  for (std::size_t k = 0; k < kLanes; ++k) lane[k] = kBasis ^ Mix(seed + k);
  const char* p = bytes.data();
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  for (; i + 8 * kLanes <= n; i += 8 * kLanes) {
    for (std::size_t k = 0; k < kLanes; ++k) {
      std::uint64_t word;
      std::memcpy(&word, p + i + 8 * k, sizeof word);
      lane[k] = (lane[k] ^ word) * kPrime;
    }
  }
  for (; i < n; ++i) lane[0] = (lane[0] ^ static_cast<unsigned char>(p[i])) * kPrime;
  std::uint64_t h = Mix(n ^ seed);
  for (const std::uint64_t value : lane) h = Mix(h ^ Mix(value));
  return h;
}

std::uint64_t HashDictionaryBytes(const std::array<std::string_view, 4>& files) {
  std::uint64_t h = 0;
  for (const std::string_view file : files) h = HashBytes(file, h);
  return h;
}

std::string EncodeTableImage(const CharTable& table, std::uint64_t files_hash) {
  Header header{};
  std::memcpy(header.magic, kMagic, sizeof kMagic);
  header.version = kFormatVersion;
  header.byte_order = kByteOrderMark;
  Layout(header.layout);
  Program(header.program);
  header.source_stamp = TOLVI_IMAGE_SOURCE_STAMP;
  header.files_hash = files_hash;
  header.arena_used = TableImageParts::ArenaUsed(table);
  header.flags = TableImageParts::LineBreaks(table) ? 1 : 0;

  std::string image(kHeaderBytes, '\0');
  const auto append = [&](std::size_t part, const void* data, std::size_t count,
                          std::size_t element) {
    image.resize(Aligned(image.size()), '\0');
    header.part_offset[part] = image.size();
    header.part_count[part] = count;
    if (count > 0) image.append(static_cast<const char*>(data), count * element);
  };
  append(0, TableImageParts::Records(table), CharTable::kSize, sizeof(CharRecord));
  std::size_t part = 1;
  TableImageParts::ForEachVector(table, [&](const auto& vector) {
    append(part++, vector.data(), vector.size(), sizeof(vector[0]));
  });
  std::memcpy(image.data(), &header, sizeof header);
  SealImage(image);
  return image;
}

std::optional<std::array<ImagePart, kImageParts>> ReadImageParts(std::string_view image) {
  if (image.size() < kHeaderBytes) return std::nullopt;
  Header header;
  std::memcpy(&header, image.data(), sizeof header);
  std::array<ImagePart, kImageParts> parts;
  for (std::size_t part = 0; part < kImageParts; ++part) {
    parts[part] = {header.part_offset[part], header.part_count[part]};
  }
  return parts;
}

void SealImage(std::string& image) {
  const std::uint64_t hash = ImageHash(image);
  std::memcpy(image.data() + offsetof(Header, image_hash), &hash, sizeof hash);
}

std::unique_ptr<CharTable> DecodeTableImage(std::string_view image, std::uint64_t files_hash,
                                            std::string* why) {
  const auto refuse = [&](const char* reason) -> std::unique_ptr<CharTable> {
    if (why) *why = reason;
    return nullptr;
  };
  if (image.size() < kHeaderBytes) return refuse("the image is shorter than its header");
  Header header;
  std::memcpy(&header, image.data(), sizeof header);
  Header expected{};
  Layout(expected.layout);
  Program(expected.program);
  if (std::memcmp(header.magic, kMagic, sizeof kMagic) != 0) return refuse("not a table image");
  if (header.version != kFormatVersion || header.byte_order != kByteOrderMark ||
      std::memcmp(header.layout, expected.layout, sizeof expected.layout) != 0 ||
      std::memcmp(header.program, expected.program, sizeof expected.program) != 0 ||
      header.source_stamp != TOLVI_IMAGE_SOURCE_STAMP) {
    return refuse("the image was written by another version of the program or another machine");
  }
  if (header.files_hash != files_hash) return refuse("the dictionary files changed since the image was compiled");
  // Every part inside the image, in order, without overlap.
  auto table = std::make_unique<CharTable>();
  std::size_t element_size[kParts] = {sizeof(CharRecord)};
  {
    std::size_t part = 1;
    TableImageParts::ForEachVector(*table, [&](auto& vector) {
      element_size[part++] = sizeof(vector[0]);
    });
  }
  std::uint64_t end = kHeaderBytes;
  for (std::size_t part = 0; part < kParts; ++part) {
    const std::uint64_t offset = header.part_offset[part];
    const std::uint64_t count = header.part_count[part];
    if (offset < end || offset % kAlignment != 0 || offset > image.size() ||
        count > (image.size() - offset) / element_size[part]) {
      return refuse("a part of the image lies outside it (the image is truncated or damaged)");
    }
    end = offset + count * element_size[part];
  }
  if (end != image.size()) return refuse("the image has bytes after its last part");
  if (header.part_count[0] != CharTable::kSize) return refuse("the image holds the wrong number of records");
  if (header.flags > 1) return refuse("the image has unknown flags");
  if (header.arena_used > header.part_count[kArenaPart]) {
    return refuse("the image's text arena is shorter than its texts");
  }
  if (ImageHash(image) != header.image_hash) {
    return refuse("the image is damaged (its bytes do not match its hash)");
  }

  std::memcpy(TableImageParts::Records(*table),
              image.data() + static_cast<std::size_t>(header.part_offset[0]),
              CharTable::kSize * sizeof(CharRecord));
  std::size_t part = 1;
  TableImageParts::ForEachVector(*table, [&](auto& vector) {
    // Both fit in size_t: each part lies inside the image, checked above.
    vector.resize(static_cast<std::size_t>(header.part_count[part]));
    if (!vector.empty()) {
      std::memcpy(vector.data(), image.data() + static_cast<std::size_t>(header.part_offset[part]),
                  vector.size() * sizeof(vector[0]));
    }
    ++part;
  });
  TableImageParts::SetScalars(*table, static_cast<std::size_t>(header.arena_used),
                              (header.flags & 1) != 0);
  if (std::string fault = TableImageParts::Check(*table); !fault.empty()) {
    if (why) *why = fault;
    return nullptr;
  }
  return table;
}

void CompileTableImage(const std::filesystem::path& folder) {
  std::array<std::string, 4> files;
  for (std::size_t f = 0; f < files.size(); ++f) {
    files[f] = ReadDictionaryBytes(folder / kDictionaryFileNames[f]);
  }
  CharTable table;
  LoadDictionaries(folder, files, table);
  const std::string image =
      EncodeTableImage(table, HashDictionaryBytes({files[0], files[1], files[2], files[3]}));
  const std::filesystem::path target = folder / kImageFileName;
  std::filesystem::path temporary = target;
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(image.data(), static_cast<std::streamsize>(image.size()));
    out.close();
    if (!out) {
      std::error_code ignored;
      std::filesystem::remove(temporary, ignored);
      throw std::runtime_error(temporary.string() + ": cannot write the table image");
    }
  }
  std::error_code error;
  std::filesystem::rename(temporary, target, error);
  if (error) {
    std::filesystem::remove(temporary, error);
    throw std::runtime_error(target.string() + ": cannot write the table image: " +
                             error.message());
  }
}

std::unique_ptr<CharTable> LoadTableImage(const std::filesystem::path& folder, std::string* why) {
  std::optional<MappedFile> image = MappedFile::Open(folder / kImageFileName, kMaxImageBytes);
  if (!image) {
    if (why) *why = "no readable table image";
    return nullptr;
  }
  std::array<std::optional<MappedFile>, 4> files;
  std::array<std::string_view, 4> bytes;
  for (std::size_t f = 0; f < files.size(); ++f) {
    files[f] = MappedFile::Open(folder / kDictionaryFileNames[f], kMaxDictionaryFileBytes);
    if (!files[f]) {
      if (why) *why = std::string("cannot read ") + kDictionaryFileNames[f];
      return nullptr;
    }
    bytes[f] = files[f]->bytes();
  }
  return DecodeTableImage(image->bytes(), HashDictionaryBytes(bytes), why);
}

}  // namespace tolvi::image
