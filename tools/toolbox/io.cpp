/*
 * Reads C streams in blocks and files whole, turning a failed read into an IoError that names the
 * source and gives the errno text.
 */
#include "tools/toolbox/io.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "tools/toolbox/paths.h"

namespace tolvi::toolbox {

std::size_t FileSource::Read(char* buffer, std::size_t size) {
  const std::size_t count = std::fread(buffer, 1, size, file_);
  // A short count alone means the input ran out: with 4 bytes left and size 10 this returns 4,
  // then 0.
  if (count < size && std::ferror(file_)) {
    throw IoError(name_ + ": cannot read: " + std::strerror(errno));
  }
  return count;
}

std::string ReadWholeFile(const std::filesystem::path& file) {
  // Cleared so that a value left by an earlier failure is not reported as this one's reason.
  errno = 0;
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    throw IoError(PathToUtf8(file) + ": cannot open: " +
                  (errno != 0 ? std::strerror(errno) : "unknown reason"));
  }
  std::string bytes;
  try {
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } catch (const std::ios_base::failure&) {
    // The stream library reports a failed read (of a folder, say) with a
    // message that names no file.
    in.setstate(std::ios::badbit);
  }
  if (in.bad()) {
    throw IoError(PathToUtf8(file) + ": cannot read: " +
                  (errno != 0 ? std::strerror(errno) : "unknown reason"));
  }
  return bytes;
}

}  // namespace tolvi::toolbox
