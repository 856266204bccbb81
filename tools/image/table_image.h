// The compiled table image: a dictionary folder's table as the loader
// builds it, stored in one file (kImageFileName) beside the four files, so
// that the command starts without parsing them.
//
// Format (native byte order and sizes; the header says which, and an image
// from another machine or build is refused):
//   header     magic, format version, byte-order marker, the sizes of the
//              stored records, the program version and a hash of the
//              sources of the table and its loader, the hash of the four
//              files' bytes, the hash of the whole image (header included,
//              the field itself taken as zero), and the offset and element
//              count of each part
//   parts      the table's flat arrays one after another, each at an
//              offset that is a multiple of 64: the records, the text arena,
//              the word stores, the three indexes, the pair filter and the
//              one-unit readings list. Texts and words are named by offsets
//              and indexes into these arrays, never by pointers.
// The image holds the table before any style preparation, so one image
// serves every selector pair.
//
// Loading checks everything a reader relies on (the header, every part's
// place and size, every text's and word range's bounds, the indexes' form)
// and the hash of the bytes; an image that fails any check is not used.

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

// The parts of an image in their order (a header records each one's place).
enum ImagePartId : std::size_t {
  kRecordsPart,
  kArenaPart,
  kBiKeysPart,
  kBiWordsPart,
  kTriKeysPart,
  kTriWordsPart,
  kQuadKeysPart,
  kQuadWordsPart,
  kPairIndexPart,
  kTriIndexPart,
  kQuadIndexPart,
  kPairFilterPart,
  kOneUnitReadingsPart,
  kImageParts
};
struct ImagePart {
  std::uint64_t offset = 0;  // in bytes from the image's start
  std::uint64_t count = 0;   // elements
};
// The places of the parts as the header of `image` gives them (unchecked),
// or nullopt when the image is shorter than a header. For inspecting and
// testing images.
std::optional<std::array<ImagePart, kImageParts>> ReadImageParts(std::string_view image);
// Sets the header's hash of the image's bytes to what they are now.
// REQUIRES: image holds at least a header.
void SealImage(std::string& image);

// The image of `table`, freshly loaded from files whose
// HashDictionaryBytes is `files_hash` (no style preparation yet).
std::string EncodeTableImage(const CharTable& table, std::uint64_t files_hash);

// The table held by `image`, or nullptr when the image is unusable: not an
// image of this format, program and machine, not made from files with hash
// `files_hash`, or damaged in any way. `why`, when given, receives the
// reason.
std::unique_ptr<CharTable> DecodeTableImage(std::string_view image, std::uint64_t files_hash,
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

}  // namespace tolvi::image

#endif  // TOLVI_TOOLS_IMAGE_TABLE_IMAGE_H_
