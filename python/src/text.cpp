#include "text.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

#include "tools/cli/batches.h"

namespace tolvi::python {

namespace {

using cli::Batch;
using cli::BatchReader;
using cli::IoError;

class MemorySource : public cli::ByteSource {
 public:
  explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
  std::size_t Read(char* buffer, std::size_t size) override {
    const std::size_t count = std::min(size, bytes_.size());
    std::memcpy(buffer, bytes_.data(), count);
    bytes_.remove_prefix(count);
    return count;
  }

 private:
  std::string_view bytes_;
};

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File Open(const std::filesystem::path& path, const char* mode, const char* what) {
  File file(std::fopen(path.c_str(), mode));
  if (!file) throw IoError(path.string() + ": cannot open " + what + ": " + std::strerror(errno));
  return file;
}

class FileSource : public cli::ByteSource {
 public:
  FileSource(std::FILE* file, std::string name) : file_(file), name_(std::move(name)) {}
  std::size_t Read(char* buffer, std::size_t size) override {
    const std::size_t count = std::fread(buffer, 1, size, file_);
    if (count < size && std::ferror(file_)) {
      throw IoError(name_ + ": cannot read: " + std::strerror(errno));
    }
    return count;
  }

 private:
  std::FILE* file_;
  std::string name_;
};

cli::ConvertSettings Settings(Layout layout) {
  cli::ConvertSettings settings;
  settings.Flag0 = layout.Flag0;
  settings.flag1 = layout.flag1;
  settings.encoding = cli::Encoding::kUtf8;
  return settings;
}

}  // namespace

std::string ConvertUtf8(Pinyin& pinyin, std::string_view text, Layout layout,
                        const std::string& name) {
  MemorySource source(text);
  cli::ReaderOptions options;
  // One batch for the whole text, read in one piece: the command's result
  // does not depend on where it cuts batches, and one call of the engine is
  // the fastest way through a text already in memory.
  options.batch_units = std::numeric_limits<std::size_t>::max();
  options.chunk_bytes = std::max<std::size_t>(text.size(), 1);
  options.name = name;
  BatchReader reader(source, options);
  const cli::ConvertSettings settings = Settings(layout);
  std::string out;
  Batch batch;
  while (reader.Next(batch)) {
    std::string bytes = cli::ConvertBatch(pinyin, batch, settings, nullptr);
    if (out.empty()) {
      out = std::move(bytes);
    } else {
      out += bytes;
    }
  }
  return out;
}

void ConvertFile(Pinyin& pinyin, const std::filesystem::path& source,
                 const std::filesystem::path& target, Layout layout) {
  File in = Open(source, "rb", "for reading");
  File out = Open(target, "wb", "for writing");
  FileSource bytes(in.get(), source.string());
  cli::ReaderOptions options;
  options.name = source.string();
  BatchReader reader(bytes, options);
  const cli::ConvertSettings settings = Settings(layout);
  Batch batch;
  while (reader.Next(batch)) {
    const std::string result = cli::ConvertBatch(pinyin, batch, settings, nullptr);
    if (std::fwrite(result.data(), 1, result.size(), out.get()) != result.size()) {
      throw IoError(target.string() + ": cannot write: " + std::strerror(errno));
    }
  }
  if (std::fflush(out.get()) != 0) {
    throw IoError(target.string() + ": cannot write: " + std::strerror(errno));
  }
}

}  // namespace tolvi::python
