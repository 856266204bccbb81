// The compiled table image: a dictionary folder's table as the loader
// builds it, stored in one file (kImageFileName) beside the four files, so
// that the command starts without parsing them.
//
// Format (native byte order and sizes; the header says which, and an image
// from another machine or build is refused):
//   header     magic, format version, byte-order marker, the sizes of the
//              stored records, the program version and a hash of the
//              sources of the table and its loader, the hash of the four
//              files' bytes, three hashes of the bytes (one over the header,
//              its hash fields taken as zero, and the parts both tables
//              share; one over each table's own parts), the pair the
//              prepared table is prepared for, and the offset and element
//              count of each part
//   parts      flat arrays one after another, each at an offset that is a
//              multiple of 64. Texts and words are named by offsets and
//              indexes into these arrays, never by pointers. First the
//              parts that preparing a table leaves as they are (the word
//              keys, the three indexes, the two key filters, the one-unit
//              readings list); then the table prepared for the command's
//              default pair (kPreparedFlag0, kPreparedFlag1): its records,
//              text arena and words, and its composed outputs; last the
//              table before any style preparation (its records, text arena
//              and words), which serves every other pair.
//
// Loading checks everything a reader relies on (the header, every part's
// place and size, every text's, word range's and output's bounds, the
// indexes' form) and the hashes of the bytes it uses; an image that fails
// any check is not used. The prepared table is read in place: its arrays
// view the mapped file, so starting needs no copy and no preparation.

#ifndef TOLVI_TOOLS_IMAGE_TABLE_IMAGE_H_
#define TOLVI_TOOLS_IMAGE_TABLE_IMAGE_H_

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "dictionary/char_table.h"

namespace tolvi::image {

inline constexpr const char* kImageFileName = "table.img";

// A 64-bit hash of `bytes` (FNV-1a steps over 64-bit words in eight lanes,
// then mixed), for telling files apart, not for security.
std::uint64_t HashBytes(std::string_view bytes, std::uint64_t seed = 0);

// The hash of four files' bytes in the loader's order, each file's size
// included.
std::uint64_t HashDictionaryBytes(const std::array<std::string_view, 4>& files);

// The pair whose prepared table an image holds: the command's default
// layout (readings, a word's syllables run together).
inline constexpr std::uint8_t kPreparedFlag0 = 0;
inline constexpr std::uint8_t kPreparedFlag1 = 2;

// The parts of an image in their order (a header records each one's place).
enum ImagePartId : std::size_t {
  // Shared by both tables.
  kBiKeysPart,
  kTriKeysPart,
  kQuadKeysPart,
  kPairIndexPart,
  kTriIndexPart,
  kQuadIndexPart,
  kPairFilterPart,
  kLongerFilterPart,
  kOneUnitReadingsPart,
  // The table prepared for (kPreparedFlag0, kPreparedFlag1).
  kPreparedRecordsPart,
  kPreparedArenaPart,
  kPreparedBiWordsPart,
  kPreparedTriWordsPart,
  kPreparedQuadWordsPart,
  kUnitOutputsPart,
  kBiOutputsPart,
  kTriOutputsPart,
  kQuadOutputsPart,
  kOutputArenaPart,
  // The table as loaded, before any preparation.
  kRecordsPart,
  kArenaPart,
  kBiWordsPart,
  kTriWordsPart,
  kQuadWordsPart,
  kImageParts
};
struct ImagePart {
  std::uint64_t offset = 0;  // in bytes from the image's start
  std::uint64_t count = 0;   // elements
  std::uint64_t bytes = 0;   // count times the size of one
};
// Whether the table as loaded, the prepared table or both read part `part`.
inline bool LoadedTableReads(std::size_t part) { return part < kPreparedRecordsPart || part >= kRecordsPart; }
inline bool PreparedTableReads(std::size_t part) { return part < kRecordsPart; }
// The places of the parts as the header of `image` gives them (unchecked),
// or nullopt when the image is shorter than a header. For inspecting and
// testing images.
std::optional<std::array<ImagePart, kImageParts>> ReadImageParts(std::string_view image);
// Sets the header's hashes of the image's bytes to what they are now.
// REQUIRES: image holds at least a header.
void SealImage(std::string& image);

// The image of `table`, freshly loaded from files whose
// HashDictionaryBytes is `files_hash` (no style preparation yet). Prepares
// a copy of it for the prepared part.
std::string EncodeTableImage(const CharTable& table, std::uint64_t files_hash);

// The table held by `image` as loaded (a table of its own, to be prepared
// for any pair), or nullptr when the image is unusable: not an image of
// this format, program and machine, not made from files with hash
// `files_hash`, or damaged in any way. `why`, when given, receives the
// reason.
std::unique_ptr<CharTable> DecodeTableImage(std::string_view image, std::uint64_t files_hash,
                                            std::string* why = nullptr);

// The prepared table of `image` (prepared for kPreparedFlag0,
// kPreparedFlag1, its outputs composed), read in place: its arrays view
// `image`, whose bytes `keep` keeps alive and unchanged for the table's
// lifetime. nullptr, with the reason in `why`, when the image is unusable
// as for DecodeTableImage.
std::unique_ptr<CharTable> ViewPreparedTableImage(std::string_view image,
                                                  std::shared_ptr<const void> keep,
                                                  std::uint64_t files_hash,
                                                  std::string* why = nullptr);

// Loads the dictionary folder's four files, as the library does, and
// writes its image to folder / kImageFileName (through a temporary file
// and a rename, so a reader never sees half an image). Throws
// DictionaryError for a fault of the dictionary and std::runtime_error
// when the image cannot be written.
void CompileTableImage(const std::filesystem::path& folder);

// The table of the image in `folder` when it is there and was made from the
// folder's four files as they are now; otherwise nullptr, with the reason
// in `why` (when given).
std::unique_ptr<CharTable> LoadTableImage(const std::filesystem::path& folder,
                                          std::string* why = nullptr);

// A table of the image in `folder` for the pair (Flag0, flag1), as
// LoadTableImage: for the image's prepared pair, its prepared table read in
// place from the mapped file (`prepared` set: it needs no preparation and
// must not be written, which would copy it); for any other pair, the table
// as loaded.
struct ImageTable {
  std::unique_ptr<CharTable> table;  // nullptr when the image is not used
  bool prepared = false;
};
ImageTable LoadTableImageFor(const std::filesystem::path& folder, std::uint8_t Flag0,
                             std::uint8_t flag1, std::string* why = nullptr);

}  // namespace tolvi::image

#endif  // TOLVI_TOOLS_IMAGE_TABLE_IMAGE_H_
