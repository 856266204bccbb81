#include "tools/image/table_image.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <cstdint>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include <tolvi/dictionary_error.h>

#include "dictionary/reader.h"
#include "dictionary/style.h"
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
  using PairSlot = KeyIndex<std::uint32_t>::Slot;
  using LongSlot = KeyIndex<std::uint64_t>::Slot;

  // Calls f(part id, array) on each array of `table` that the image keeps:
  // the shared parts, then those of a table as loaded (`prepared` false)
  // or of the prepared table (true; the composed outputs are not among
  // them). Table is CharTable or const CharTable.
  template <class Table, class F>
  static void ForEachArray(Table& table, bool prepared, F&& f) {
    using namespace image;
    f(kBiKeysPart, table.bi_.WordChars);
    f(kTriKeysPart, table.tri_.WordChars);
    f(kQuadKeysPart, table.quad_.WordChars);
    f(kPairIndexPart, table.pairs_.slots_);
    f(kTriIndexPart, table.tri_index_.slots_);
    f(kQuadIndexPart, table.quad_index_.slots_);
    f(kPairFilterPart, table.pair_filter_);
    f(kLongerFilterPart, table.longer_filter_);
    f(prepared ? kPreparedRecordsPart : kRecordsPart, table.records_);
    f(prepared ? kPreparedArenaPart : kArenaPart, table.arena_);
    f(prepared ? kPreparedBiWordsPart : kBiWordsPart, table.bi_.Words);
    f(prepared ? kPreparedTriWordsPart : kTriWordsPart, table.tri_.Words);
    f(prepared ? kPreparedQuadWordsPart : kQuadWordsPart, table.quad_.Words);
  }
  // The size of one element of each part, in part order.
  static std::array<std::size_t, image::kImageParts> ElementSizes() {
    using namespace image;
    std::array<std::size_t, kImageParts> size{};
    size[kBiKeysPart] = sizeof(WordKey<2>);
    size[kTriKeysPart] = sizeof(WordKey<3>);
    size[kQuadKeysPart] = sizeof(WordKey<4>);
    size[kPairIndexPart] = sizeof(PairSlot);
    size[kTriIndexPart] = size[kQuadIndexPart] = sizeof(LongSlot);
    size[kPairFilterPart] = size[kLongerFilterPart] = sizeof(std::uint64_t);
    size[kOneUnitReadingsPart] = sizeof(std::int32_t);
    for (const std::size_t first : {kPreparedRecordsPart, kRecordsPart}) {
      size[first] = sizeof(CharRecord);
      size[first + 1] = sizeof(char16_t);
      size[first + 2] = sizeof(BiWord);
      size[first + 3] = sizeof(TriWord);
      size[first + 4] = sizeof(QuadWord);
    }
    size[kUnitOutputsPart] = sizeof(UnitOutput);
    size[kBiOutputsPart] = size[kTriOutputsPart] = size[kQuadOutputsPart] = sizeof(WordOutput);
    size[kOutputArenaPart] = sizeof(char16_t);
    return size;
  }
  static std::size_t ArenaUsed(const CharTable& table) { return table.arena_used_; }
  static bool LineBreaks(const CharTable& table) { return table.words_hold_line_breaks_; }
  static std::size_t FilterWords() { return (std::size_t{1} << CharTable::kFilterBits) / 64; }
  static std::size_t LongerFilterWords() {
    return (std::size_t{1} << CharTable::kLongerFilterBits) / 64;
  }
  static std::uint64_t SlotSizes() { return sizeof(PairSlot) | sizeof(LongSlot) << 8; }
  static std::unique_ptr<CharTable> Unfilled() {
    return std::unique_ptr<CharTable>(new CharTable(CharTable::Unfilled{}));
  }
  static void Keep(CharTable& table, std::shared_ptr<const void> keep) {
    table.backing_ = std::move(keep);
  }

  static void SetScalars(CharTable& table, std::size_t arena_used, bool line_breaks) {
    table.arena_used_ = arena_used;
    table.words_hold_line_breaks_ = line_breaks;
    FinishIndex(table.pairs_);
    FinishIndex(table.tri_index_);
    FinishIndex(table.quad_index_);
  }

  // Everything a reader of the table relies on: texts inside the arena,
  // word ranges inside their stores, indexes that end every search and
  // name existing entries. Empty when sound, else what is wrong.
  static std::string Check(const CharTable& table) {
    if (table.records_.size() != CharTable::kSize) return "the image holds the wrong number of records";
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
    if (table.pair_filter_.size() != FilterWords() ||
        table.longer_filter_.size() != LongerFilterWords()) {
      return "a filter of the word keys has the wrong size";
    }
    for (const std::int32_t code : table.OneCharReadingCodes) {
      if (code < -32768 || code > 32767) return "the one-unit readings list names no code unit";
    }
    return {};
  }

  // What the converters rely on in composed outputs: one record per code
  // unit and per word entry, and every text inside the record or, with the
  // padding the writers read past it, inside the output arena.
  static std::string CheckOutputs(const CharTable& table) {
    const PreparedOutputs& outputs = table.Outputs;
    if (outputs.units.size() != CharTable::kSize ||
        outputs.words[0].size() != table.bi_.Words.size() ||
        outputs.words[1].size() != table.tri_.Words.size() ||
        outputs.words[2].size() != table.quad_.Words.size()) {
      return "the composed outputs do not match the words";
    }
    const auto fits = [&](const auto& output) {
      using Output = std::remove_cvref_t<decltype(output)>;
      if ((output.flags & Output::kInArena) == 0) return output.length <= Output::kInlineUnits;
      OutputText text;
      std::memcpy(static_cast<void*>(&text), output.units.data(), sizeof text);
      return std::uint64_t{text.offset} + text.length + CharTable::kTextPadding <=
             outputs.arena.size();
    };
    for (std::size_t code = 0; code < CharTable::kSize; ++code) {
      if (!fits(outputs.units[code])) return "a composed output lies outside its arena";
    }
    for (const auto& words : outputs.words) {
      for (const WordOutput& output : words) {
        if (!fits(output)) return "a composed output lies outside its arena";
      }
    }
    return {};
  }

 private:
  template <class Key>
  static void FinishIndex(KeyIndex<Key>& index) {
    const auto& slots = std::as_const(index.slots_);  // reading a viewed array keeps it viewed
    if (slots.empty()) {
      // An index that holds nothing gets empty slots of its own, as the
      // loader's indexes always have: the scan's probes read several slots
      // without testing for none.
      index.Reset(0);
      return;
    }
    index.mask_ = slots.empty() ? 0 : slots.size() - 1;
    index.used_ = 0;
    for (const auto& slot : slots) index.used_ += slot.value != KeyIndex<Key>::kNone;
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
constexpr std::uint32_t kFormatVersion = 6;
constexpr std::uint32_t kByteOrderMark = 0x01020304;
constexpr std::size_t kAlignment = 64;
// The image of the largest table the loader accepts is far below this.
constexpr std::size_t kMaxImageBytes = std::size_t{1} << 30;

// The image's three sections: each hash covers one.
enum Section : std::size_t { kShared, kPrepared, kLoaded, kSections };
constexpr Section SectionOf(std::size_t part) {
  return part < kPreparedRecordsPart ? kShared : part < kRecordsPart ? kPrepared : kLoaded;
}

struct Header {
  char magic[8];
  std::uint32_t version;
  std::uint32_t byte_order;
  // sizeof CharRecord, TextRef, the three word records, both index slots,
  // the two output records and a pointer: a build whose records differ
  // refuses the image.
  std::uint64_t layout[4];
  char program[16];  // the program version that wrote the image
  std::uint64_t source_stamp;  // TOLVI_IMAGE_SOURCE_STAMP of that program
  std::uint64_t files_hash;
  // Of each section's parts; the shared one also covers every byte of the
  // header up to the first part (the other two hashes included), its own
  // field taken as zero.
  std::uint64_t hash[kSections];
  std::uint64_t arena_used;           // of the table as loaded
  std::uint64_t prepared_arena_used;  // of the prepared table
  std::uint64_t prepared_pair;        // Flag0 | flag1 << 8
  std::uint64_t flags;                // bit 0: a dictionary word holds CR or LF
  std::uint64_t part_offset[kImageParts];
  std::uint64_t part_count[kImageParts];  // elements, not bytes
};
static_assert(std::is_trivially_copyable_v<Header>);
constexpr std::size_t kHeaderBytes = (sizeof(Header) + kAlignment - 1) / kAlignment * kAlignment;

void Layout(std::uint64_t (&layout)[4]) {
  layout[0] = sizeof(CharRecord) | sizeof(TextRef) << 16 | std::uint64_t{sizeof(WordList)} << 32;
  layout[1] = sizeof(BiWord) | sizeof(TriWord) << 16 | std::uint64_t{sizeof(QuadWord)} << 32;
  layout[2] = TableImageParts::SlotSizes();
  layout[3] = sizeof(void*) | alignof(std::max_align_t) << 8 | sizeof(UnitOutput) << 16 |
              sizeof(WordOutput) << 24;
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

Header ReadHeader(std::string_view image) {
  Header header;
  std::memcpy(&header, image.data(), sizeof header);
  return header;
}

// The hash of one section's bytes as `header` places them (clipped to the
// image, so that sealing a damaged test image cannot read past it).
std::uint64_t SectionHash(std::string_view image, const Header& header, Section section) {
  std::uint64_t h = Mix(section + 1);
  if (section == kShared) {
    char bytes[kHeaderBytes];
    std::memcpy(bytes, image.data(), kHeaderBytes);
    std::memset(bytes + offsetof(Header, hash) + kShared * sizeof(std::uint64_t), 0,
                sizeof(std::uint64_t));
    h = HashBytes(std::string_view(bytes, kHeaderBytes), h);
  }
  const std::array<std::size_t, kImageParts> element = TableImageParts::ElementSizes();
  for (std::size_t part = 0; part < kImageParts; ++part) {
    if (SectionOf(part) != section) continue;
    const std::uint64_t offset = std::min<std::uint64_t>(header.part_offset[part], image.size());
    const std::uint64_t bytes = std::min<std::uint64_t>(
        header.part_count[part], (image.size() - offset) / element[part]) * element[part];
    h = HashBytes(image.substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(bytes)), h);
  }
  return h;
}

// The header of `image` when it is an image of this program and machine,
// made from files with hash `files_hash`, with every part inside it in
// order; its hashes are not checked yet. Otherwise nullopt and the reason.
std::optional<Header> CheckedHeader(std::string_view image, std::uint64_t files_hash,
                                    std::string* why) {
  const auto refuse = [&](const char* reason) -> std::optional<Header> {
    if (why) *why = reason;
    return std::nullopt;
  };
  if (image.size() < kHeaderBytes) return refuse("the image is shorter than its header");
  const Header header = ReadHeader(image);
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
  const std::array<std::size_t, kImageParts> element = TableImageParts::ElementSizes();
  std::uint64_t end = kHeaderBytes;
  for (std::size_t part = 0; part < kImageParts; ++part) {
    const std::uint64_t offset = header.part_offset[part];
    const std::uint64_t count = header.part_count[part];
    if (offset < end || offset % kAlignment != 0 || offset > image.size() ||
        count > (image.size() - offset) / element[part]) {
      return refuse("a part of the image lies outside it (the image is truncated or damaged)");
    }
    end = offset + count * element[part];
  }
  if (end != image.size()) return refuse("the image has bytes after its last part");
  if (header.part_count[kRecordsPart] != CharTable::kSize ||
      header.part_count[kPreparedRecordsPart] != CharTable::kSize ||
      header.part_count[kUnitOutputsPart] != CharTable::kSize) {
    return refuse("the image holds the wrong number of records");
  }
  if (header.flags > 1) return refuse("the image has unknown flags");
  if (header.prepared_pair != (kPreparedFlag0 | kPreparedFlag1 << 8)) {
    return refuse("the image's table is prepared for another pair");
  }
  if (header.arena_used > header.part_count[kArenaPart] ||
      header.prepared_arena_used > header.part_count[kPreparedArenaPart]) {
    return refuse("the image's text arena is shorter than its texts");
  }
  if (SectionHash(image, header, kShared) != header.hash[kShared]) {
    return refuse("the image is damaged (its bytes do not match its hash)");
  }
  return header;
}

const char* PartData(std::string_view image, const Header& header, std::size_t part) {
  // Inside the image: checked by CheckedHeader.
  return image.data() + static_cast<std::size_t>(header.part_offset[part]);
}

// Fills `array` with part `part`: a view of the image's bytes when `view`
// and they are aligned for its elements, else a copy.
template <class Array>
void Place(Array& array, std::string_view image, const Header& header, std::size_t part,
           bool view) {
  using T = std::remove_cvref_t<decltype(*array.data())>;
  const char* data = PartData(image, header, part);
  const auto count = static_cast<std::size_t>(header.part_count[part]);
  if constexpr (requires { array.View(static_cast<const T*>(nullptr), count); }) {
    if (view && reinterpret_cast<std::uintptr_t>(data) % alignof(T) == 0) {
      array.View(reinterpret_cast<const T*>(data), count);
      return;
    }
  }
  array.resize(count);
  if (count > 0) std::memcpy(static_cast<void*>(array.data()), data, count * sizeof(T));
}

// The table of one section of a checked image: `prepared` names which, and
// its arrays view the image when `view`.
std::unique_ptr<CharTable> MakeTable(std::string_view image, const Header& header, bool prepared,
                                     bool view, std::string* why) {
  const Section section = prepared ? kPrepared : kLoaded;
  if (SectionHash(image, header, section) != header.hash[section]) {
    if (why) *why = "the image is damaged (its bytes do not match its hash)";
    return nullptr;
  }
  std::unique_ptr<CharTable> table = TableImageParts::Unfilled();
  TableImageParts::ForEachArray(*table, prepared, [&](ImagePartId part, auto& array) {
    Place(array, image, header, part, view);
  });
  Place(table->OneCharReadingCodes, image, header, kOneUnitReadingsPart, false);
  TableImageParts::SetScalars(
      *table, static_cast<std::size_t>(prepared ? header.prepared_arena_used : header.arena_used),
      (header.flags & 1) != 0);
  std::string fault = TableImageParts::Check(*table);
  if (fault.empty() && prepared) {
    PreparedOutputs& outputs = table->Outputs;
    Place(outputs.units, image, header, kUnitOutputsPart, view);
    for (std::size_t n = 0; n < 3; ++n) {
      Place(outputs.words[n], image, header, kBiOutputsPart + n, view);
    }
    Place(outputs.arena, image, header, kOutputArenaPart, view);
    outputs.Flag0 = kPreparedFlag0;
    outputs.flag1 = kPreparedFlag1;
    outputs.ready = true;
    fault = TableImageParts::CheckOutputs(*table);
  }
  if (!fault.empty()) {
    if (why) *why = fault;
    return nullptr;
  }
  return table;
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
  CharTable prepared(table);
  PrepareStyle(prepared, kPreparedFlag0, kPreparedFlag1);
  if (!prepared.Outputs.Ready(kPreparedFlag0, kPreparedFlag1) ||
      prepared.Outputs.stride_shift != 0) {
    throw std::logic_error("the table image's prepared table has no composed outputs");
  }
  Header header{};
  std::memcpy(header.magic, kMagic, sizeof kMagic);
  header.version = kFormatVersion;
  header.byte_order = kByteOrderMark;
  Layout(header.layout);
  Program(header.program);
  header.source_stamp = TOLVI_IMAGE_SOURCE_STAMP;
  header.files_hash = files_hash;
  header.arena_used = TableImageParts::ArenaUsed(table);
  header.prepared_arena_used = TableImageParts::ArenaUsed(prepared);
  header.prepared_pair = kPreparedFlag0 | kPreparedFlag1 << 8;
  header.flags = TableImageParts::LineBreaks(table) ? 1 : 0;

  // Each part's bytes, from the loaded table, the prepared one and its
  // outputs.
  std::array<std::string_view, kImageParts> bytes;
  const auto take = [&](std::size_t part, const auto& array) {
    bytes[part] = std::string_view(reinterpret_cast<const char*>(array.data()),
                                   array.size() * sizeof(*array.data()));
    header.part_count[part] = array.size();
  };
  TableImageParts::ForEachArray(table, false, take);
  TableImageParts::ForEachArray(std::as_const(prepared), true, [&](ImagePartId part, const auto& array) {
    if (SectionOf(part) == kShared) {
      // Preparing rewrites texts only: both tables share these parts.
      const std::string_view same(reinterpret_cast<const char*>(array.data()),
                                  array.size() * sizeof(*array.data()));
      if (same != bytes[part]) throw std::logic_error("preparing the table changed its word keys or indexes");
      return;
    }
    take(part, array);
  });
  take(kOneUnitReadingsPart, table.OneCharReadingCodes);
  const PreparedOutputs& outputs = prepared.Outputs;
  bytes[kUnitOutputsPart] = std::string_view(reinterpret_cast<const char*>(outputs.units.get()),
                                             CharTable::kSize * sizeof(UnitOutput));
  header.part_count[kUnitOutputsPart] = CharTable::kSize;
  for (std::size_t n = 0; n < 3; ++n) take(kBiOutputsPart + n, outputs.words[n]);
  take(kOutputArenaPart, outputs.arena);

  std::string image(kHeaderBytes, '\0');
  for (std::size_t part = 0; part < kImageParts; ++part) {
    image.resize(Aligned(image.size()), '\0');
    header.part_offset[part] = image.size();
    image.append(bytes[part]);
  }
  std::memcpy(image.data(), &header, sizeof header);
  SealImage(image);
  return image;
}

std::optional<std::array<ImagePart, kImageParts>> ReadImageParts(std::string_view image) {
  if (image.size() < kHeaderBytes) return std::nullopt;
  const Header header = ReadHeader(image);
  const std::array<std::size_t, kImageParts> element = TableImageParts::ElementSizes();
  std::array<ImagePart, kImageParts> parts;
  for (std::size_t part = 0; part < kImageParts; ++part) {
    parts[part] = {header.part_offset[part], header.part_count[part],
                   header.part_count[part] * element[part]};
  }
  return parts;
}

void SealImage(std::string& image) {
  Header header = ReadHeader(image);
  // The shared hash last: it covers the other two.
  for (const Section section : {kPrepared, kLoaded, kShared}) {
    header.hash[section] = SectionHash(image, header, section);
    std::memcpy(image.data() + offsetof(Header, hash), header.hash, sizeof header.hash);
  }
}

std::unique_ptr<CharTable> DecodeTableImage(std::string_view image, std::uint64_t files_hash,
                                            std::string* why) {
  const std::optional<Header> header = CheckedHeader(image, files_hash, why);
  if (!header) return nullptr;
  return MakeTable(image, *header, false, false, why);
}

std::unique_ptr<CharTable> ViewPreparedTableImage(std::string_view image,
                                                  std::shared_ptr<const void> keep,
                                                  std::uint64_t files_hash, std::string* why) {
  const std::optional<Header> header = CheckedHeader(image, files_hash, why);
  if (!header) return nullptr;
  std::unique_ptr<CharTable> table = MakeTable(image, *header, true, true, why);
  if (table) TableImageParts::Keep(*table, std::move(keep));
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

namespace {

// The table of the image in `folder`: the prepared one, read in place, or
// the one as loaded.
std::unique_ptr<CharTable> Load(const std::filesystem::path& folder, bool prepared,
                                std::string* why) {
  std::optional<MappedFile> image = MappedFile::Open(folder / kImageFileName, kMaxImageBytes);
  if (!image) {
    if (why) *why = "no readable table image";
    return nullptr;
  }
  std::uint64_t files_hash = 0;
  {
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
    files_hash = HashDictionaryBytes(bytes);
  }
  if (!prepared) return DecodeTableImage(image->bytes(), files_hash, why);
  auto mapped = std::make_shared<const MappedFile>(std::move(*image));
  const std::string_view bytes = mapped->bytes();
  return ViewPreparedTableImage(bytes, std::move(mapped), files_hash, why);
}

}  // namespace

ImageTable LoadTableImageFor(const std::filesystem::path& folder, std::uint8_t Flag0,
                             std::uint8_t flag1, std::string* why) {
  const bool prepared = Flag0 == kPreparedFlag0 && flag1 == kPreparedFlag1;
  return {Load(folder, prepared, why), prepared};
}

std::unique_ptr<CharTable> LoadTableImage(const std::filesystem::path& folder, std::string* why) {
  return Load(folder, false, why);
}

}  // namespace tolvi::image
