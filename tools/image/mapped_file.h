// A whole file's bytes, read-only: mapped into memory on POSIX systems (the
// pages the program reads are the only ones it pays for), read into memory
// elsewhere.

#ifndef TOLVI_TOOLS_IMAGE_MAPPED_FILE_H_
#define TOLVI_TOOLS_IMAGE_MAPPED_FILE_H_

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tolvi::image {

class MappedFile {
 public:
  // The bytes of `file`, or nullopt when it is missing, not a regular file
  // (a named pipe is refused without waiting for a writer), larger than
  // `max_bytes` or cannot be read. Never throws but std::bad_alloc.
  static std::optional<MappedFile> Open(const std::filesystem::path& file, std::size_t max_bytes);

  MappedFile(MappedFile&& other) noexcept;
  MappedFile& operator=(MappedFile&& other) noexcept;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile();

  std::string_view bytes() const { return {data_, size_}; }

 private:
  MappedFile() = default;
  void Release();

  const char* data_ = nullptr;
  std::size_t size_ = 0;
  bool mapped_ = false;
  std::string copy_;  // the bytes where they are read rather than mapped
};

}  // namespace tolvi::image

#endif  // TOLVI_TOOLS_IMAGE_MAPPED_FILE_H_
