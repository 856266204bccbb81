#include "text.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "tools/cli/batches.h"

namespace tolvi::python {

namespace {

// Units of engine text converted per call of the engine, cut at a line
// break. The result does not depend on it; a batch of this size keeps the
// engine's working set in the caches, which makes batches faster than one
// call for a whole text of megabytes.
constexpr std::size_t kBatchUnits = std::size_t{1} << 16;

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
  // Batches of the same size as for a str (the command's result does not
  // depend on where it cuts them), decoded a piece at a time.
  options.batch_units = kBatchUnits;
  options.chunk_bytes = kBatchUnits;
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

template <class CodePoint>
bool ToEngineText(const CodePoint* text, std::size_t size, EngineText& engine, std::size_t& fault) {
  engine.units.clear();
  engine.lf_text = true;
  // One pass, which the compiler vectorises, for what the copy needs to
  // know: any surrogate code point, how many above U+FFFF, how many LF.
  bool surrogate = false;
  std::size_t astral = 0;
  std::size_t line_feeds = 0;
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint32_t value = text[i];
    surrogate |= value - 0xD800u < 0x800u;
    astral += value > 0xFFFF;
    line_feeds += value == u'\n';
  }
  if (surrogate) {
    fault = 0;
    while (static_cast<std::uint32_t>(text[fault]) - 0xD800u >= 0x800u) ++fault;
    return false;
  }
  const CodePoint* const end = text + size;
  const CodePoint* first_lf = std::find(text, end, CodePoint{'\n'});
  if (first_lf != end && first_lf != text && first_lf[-1] == CodePoint{'\r'}) {
    engine.lf_text = false;
  }
  const std::size_t breaks = engine.lf_text ? line_feeds : 0;
  // Room for the CR before each LF of LF text and for the second unit of
  // each code point above U+FFFF.
  engine.units.resize(size + breaks + astral);
  char16_t* out = engine.units.data();
  // Runs without a line feed of LF text or a code point above U+FFFF are
  // copied (widened or narrowed) whole.
  const bool lf_text = engine.lf_text;
  const CodePoint* in = text;
  while (in != end) {
    const CodePoint* run = in;
    while (run != end && static_cast<std::uint32_t>(*run) <= 0xFFFF &&
           !(lf_text && *run == CodePoint{'\n'})) {
      ++run;
    }
    out = std::copy(in, run, out);
    if (run == end) break;
    const std::uint32_t value = *run;
    if (value == u'\n') {
      *out++ = u'\r';
      *out++ = u'\n';
    } else {
      *out++ = static_cast<char16_t>(0xD800 + ((value - 0x10000) >> 10));
      *out++ = static_cast<char16_t>(0xDC00 + ((value - 0x10000) & 0x3FF));
    }
    in = run + 1;
  }
  return true;
}

template bool ToEngineText(const std::uint8_t*, std::size_t, EngineText&, std::size_t&);
template bool ToEngineText(const std::uint16_t*, std::size_t, EngineText&, std::size_t&);
template bool ToEngineText(const std::uint32_t*, std::size_t, EngineText&, std::size_t&);

namespace {

// Where the batch starting at `start` ends: just past the last CR LF at or
// before start + kBatchUnits that has at least one unit after it (so that
// no batch is the empty tail of the text), else past the first one after
// that; the end of the text when there is none.
std::size_t BatchEnd(const std::u16string& units, std::size_t start) {
  const std::size_t size = units.size();
  if (size - start <= kBatchUnits) return size;
  for (std::size_t i = start + kBatchUnits; i > start + 1; --i) {
    if (units[i - 1] == u'\n' && units[i - 2] == u'\r') return i;
  }
  for (std::size_t i = start + kBatchUnits; i + 1 < size; ++i) {
    if (units[i] == u'\n' && units[i - 1] == u'\r') return i + 1;
  }
  return size;
}

}  // namespace

void ConvertEngineText(Pinyin& pinyin, const EngineText& engine, Layout layout,
                       EngineResult& result) {
  std::u16string& out = result.units;
  out.clear();
  out.reserve(engine.units.size() * 3);
  char16_t max_unit = 0;
  unsigned any_surrogate = 0;
  std::size_t dropped = 0;
  std::u16string batch;
  const std::size_t size = engine.units.size();
  std::size_t start = 0;
  do {
    const std::size_t end = BatchEnd(engine.units, start);
    const bool last = end == size;
    batch.assign(engine.units, start, end - start);
    std::optional<std::u16string> converted = pinyin.ChangeText(batch, layout.Flag0,
                                                                layout.flag1);
    if (!converted) return;  // not reached: Layout holds valid pairs only
    std::u16string_view piece = *converted;
    // An annotated batch ends with CR LF, so its result ends with the empty
    // pair of lines of the empty last line; the next batch's lines take
    // that place.
    if (layout.flag1 == 0 && !last && piece.size() >= 2) piece.remove_suffix(2);
    if (start == 0 && !last) {
      // Room for the whole result, judged by the first batch's growth, so
      // that the buffer is not copied as it grows.
      const double growth = static_cast<double>(piece.size()) / static_cast<double>(end);
      out.reserve(static_cast<std::size_t>(growth * 1.1 * static_cast<double>(size)) + 64);
    }
    const std::size_t base = out.size();
    out.append(piece);
    // While the piece is still in the caches: its largest unit, whether it
    // holds a surrogate, and in LF text the CR LF pairs whose CR goes (the
    // first unit's pair with the previous piece's last included). Loops
    // the compiler vectorises.
    const char16_t* units = out.data();
    const std::size_t stop = out.size();
    for (std::size_t i = base; i < stop; ++i) {
      max_unit = std::max(max_unit, units[i]);
      any_surrogate |= static_cast<unsigned>(static_cast<std::uint32_t>(units[i]) - 0xD800u < 0x800u);
    }
    if (engine.lf_text) {
      for (std::size_t i = std::max<std::size_t>(base, 1); i < stop; ++i) {
        dropped += static_cast<std::size_t>((units[i - 1] == u'\r') & (units[i] == u'\n'));
      }
    }
    start = end;
  } while (start < size);
  const bool surrogates = any_surrogate != 0;
  std::size_t pairs = 0;
  if (surrogates) {
    // A low surrogate right after a high one completes a pair; any other
    // surrogate is unpaired.
    for (std::size_t i = 1; i < out.size(); ++i) {
      pairs += static_cast<std::size_t>((static_cast<std::uint32_t>(out[i]) - 0xDC00u < 0x400u) &
                                        (static_cast<std::uint32_t>(out[i - 1]) - 0xD800u < 0x400u));
    }
  }
  result.lf_text = engine.lf_text;
  result.code_points = out.size() - pairs - dropped;
  result.max_point = pairs > 0 ? char32_t{0x10FFFF}
                     : surrogates ? std::max<char32_t>(max_unit, 0xFFFD) : max_unit;
  result.has_surrogates = surrogates;
}

namespace {

// The code point at `units[i]`, and how many units it takes: a surrogate
// pair joined, an unpaired surrogate read as U+FFFD.
inline char32_t CodePointAt(std::u16string_view units, std::size_t i, std::size_t& length) {
  const char32_t unit = units[i];
  length = 1;
  if (unit < 0xD800 || unit > 0xDFFF) return unit;
  if (unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
      units[i + 1] <= 0xDFFF) {
    length = 2;
    return 0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00u);
  }
  return 0xFFFD;
}

}  // namespace

template <class Out>
void WriteCodePoints(const EngineResult& result, Out* out) {
  const std::u16string& units = result.units;
  if (!result.has_surrogates && !result.lf_text) {
    std::copy(units.begin(), units.end(), out);
    return;
  }
  // Runs without a surrogate or a CR before LF (which LF text drops) are
  // copied whole.
  const bool lf_text = result.lf_text;
  const char16_t* const begin = units.data();
  const char16_t* const end = begin + units.size();
  const char16_t* in = begin;
  while (in != end) {
    const char16_t* run = in;
    while (run != end && static_cast<std::uint32_t>(*run) - 0xD800u >= 0x800u &&
           !(lf_text && *run == u'\r' && run + 1 != end && run[1] == u'\n')) {
      ++run;
    }
    out = std::copy(in, run, out);
    if (run == end) break;
    if (*run == u'\r') {
      in = run + 1;
      continue;
    }
    std::size_t length = 1;
    *out++ = static_cast<Out>(CodePointAt(units, static_cast<std::size_t>(run - begin), length));
    in = run + length;
  }
}

template void WriteCodePoints(const EngineResult&, std::uint8_t*);
template void WriteCodePoints(const EngineResult&, char16_t*);
template void WriteCodePoints(const EngineResult&, char32_t*);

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
