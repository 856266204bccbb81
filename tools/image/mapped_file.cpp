#include "tools/image/mapped_file.h"

#include <fstream>
#include <utility>

#if defined(__unix__) || defined(__APPLE__)
#define TOLVI_IMAGE_MMAP 1
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tolvi::image {

MappedFile::MappedFile(MappedFile&& other) noexcept { *this = std::move(other); }

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
  if (this == &other) return *this;
  Release();
  mapped_ = std::exchange(other.mapped_, false);
  size_ = std::exchange(other.size_, 0);
  copy_ = std::move(other.copy_);
  data_ = mapped_ ? std::exchange(other.data_, nullptr) : copy_.data();
  other.data_ = nullptr;
  return *this;
}

MappedFile::~MappedFile() { Release(); }

void MappedFile::Release() {
#ifdef TOLVI_IMAGE_MMAP
  if (mapped_ && size_ > 0) munmap(const_cast<char*>(data_), size_);
#endif
  mapped_ = false;
  data_ = nullptr;
  size_ = 0;
  copy_.clear();
}

std::optional<MappedFile> MappedFile::Open(const std::filesystem::path& file,
                                           std::size_t max_bytes) {
  MappedFile result;
#ifdef TOLVI_IMAGE_MMAP
  // O_NONBLOCK: opening a named pipe returns at once instead of waiting
  // for a writer; it is then refused as not a regular file.
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0 ||
      static_cast<std::uintmax_t>(info.st_size) > max_bytes) {
    close(fd);
    return std::nullopt;
  }
  result.size_ = static_cast<std::size_t>(info.st_size);
  if (result.size_ > 0) {
    // Not populated: a table image holds two tables and a run reads one,
    // and a fault on a page in the page cache maps its neighbours too, so
    // mapping pages as they are read is as fast and leaves the rest out.
    void* address = mmap(nullptr, result.size_, PROT_READ, MAP_PRIVATE, fd, 0);
    if (address == MAP_FAILED) {
      close(fd);
      return std::nullopt;
    }
    result.data_ = static_cast<const char*>(address);
    result.mapped_ = true;
  }
  close(fd);
  return result;
#else
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) return std::nullopt;
  const std::uintmax_t size = std::filesystem::file_size(file, error);
  if (error || size > max_bytes) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  result.copy_.resize(static_cast<std::size_t>(size));
  in.read(result.copy_.data(), static_cast<std::streamsize>(size));
  if (static_cast<std::uintmax_t>(in.gcount()) != size) return std::nullopt;
  result.size_ = result.copy_.size();
  result.data_ = result.copy_.data();
  return result;
#endif
}

}  // namespace tolvi::image
