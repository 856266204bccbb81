// tolvi::DictionaryError: why a dictionary file cannot be used.
//
// Included by <tolvi/pinyin.h>, so a consumer includes only the latter. The
// class depends on nothing but the standard library; the dictionary reader
// raises it and the component passes it on.

#ifndef TOLVI_DICTIONARY_ERROR_H_
#define TOLVI_DICTIONARY_ERROR_H_

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace tolvi {

// The largest dictionary file accepted, in bytes (64 MiB). The shipped
// dictionary's largest file is under 1 MiB; the limit only keeps a
// wrong file (a disk image, a file padded with zeros) from being read
// whole into memory.
inline constexpr std::uintmax_t kMaxDictionaryFileBytes = std::uintmax_t{64} << 20;

// What is wrong with the file, for callers that act on the kind (map it to
// an exit code or an HRESULT, report it without the file name) rather than
// show what().
enum class DictionaryFault : std::uint8_t {
  kCannotOpen,      // missing, or cannot be opened (for example no permission)
  kCannotRead,      // opened, but its length or its bytes cannot be read
  kEmpty,           // holds no bytes
  kMalformed,       // a line breaks a rule of the format; line() names it
  kNotRegularFile,  // a folder, named pipe, device or socket
  kTooLarge,        // larger than kMaxDictionaryFileBytes
};

// Raised when a dictionary file cannot be used. what() names the file (its
// path as the folder was given), the 1-based line where there is one, and
// the fault, for example
// "/usr/share/tolvipinyin/BiChar.lib: line 12: item 3 needs 2 syllables, has 1".
class DictionaryError : public std::runtime_error {
 public:
  // `detail` is the fault in words, without the file name or line.
  DictionaryError(DictionaryFault fault, std::filesystem::path file, std::size_t line,
                  std::string detail);

  // The kind of fault.
  DictionaryFault fault() const noexcept { return fault_; }
  // The file at fault.
  const std::filesystem::path& file() const noexcept { return file_; }
  // 1-based line number, or 0 when the fault concerns the whole file.
  std::size_t line() const noexcept { return line_; }
  // The fault in words, as what() ends: "item 3 needs 2 syllables, has 1".
  const std::string& detail() const noexcept { return detail_; }

 private:
  DictionaryFault fault_;
  std::filesystem::path file_;
  std::size_t line_;
  std::string detail_;
};

}  // namespace tolvi

#endif  // TOLVI_DICTIONARY_ERROR_H_
