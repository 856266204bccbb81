// Byte streams and whole files for the tools: the source and sink the
// command converts between, the error they raise, and reading a whole file.

#ifndef TOLVI_TOOLS_TOOLBOX_IO_H_
#define TOLVI_TOOLS_TOOLBOX_IO_H_

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace tolvi::toolbox {

// A failure to read or write; what() is ready for the user (it names the
// file or stream and says what went wrong).
class IoError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A source of input bytes. Read returns 0 only at the end of the input and
// throws IoError when reading fails.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::size_t Read(char* buffer, std::size_t size) = 0;
};

// Where output bytes go. Write throws IoError when writing fails.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void Write(std::string_view bytes) = 0;
};

// Reads an open C stream, which the caller keeps and closes. A failed read
// throws IoError "<name>: cannot read: <reason>".
class FileSource : public ByteSource {
 public:
  FileSource(std::FILE* file, std::string name) : file_(file), name_(std::move(name)) {}
  std::size_t Read(char* buffer, std::size_t size) override;

 private:
  std::FILE* file_;
  std::string name_;
};

// The bytes of `file`. Throws IoError naming the file: "<file>: cannot
// open: <reason>", or "cannot read" when reading fails part of the way.
std::string ReadWholeFile(const std::filesystem::path& file);

}  // namespace tolvi::toolbox

#endif  // TOLVI_TOOLS_TOOLBOX_IO_H_
