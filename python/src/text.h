// The conversions behind the Python module, free of Python so that they run
// with the interpreter lock released.
//
// UTF-8 text and files go through the tolvipinyin command's own reader and
// batch converter (tools/cli/batches.h): the same decoding, the same rule
// for line breaks (the first LF decides between LF and CR LF text) and the
// same output bytes. A Python str takes a shorter way, from its code points
// to the engine's UTF-16 and back into the result's code points, by the
// same rules. Either way a result
// equals what the command writes for the same input.

#ifndef TOLVI_PYTHON_TEXT_H_
#define TOLVI_PYTHON_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include <tolvi/pinyin.h>

namespace tolvi::python {

struct Layout {
  std::uint8_t Flag0 = 0;  // 0 words, 1 syllables
  std::uint8_t flag1 = 2;  // 0 annotated, 1 inline, 2 readings
};

// Converts UTF-8 `text` as one input, batch by batch as the command reads
// it, and returns the command's output bytes. Throws tolvi::cli::InputError for ill-formed UTF-8 (the message
// names `name`, the byte offset and the line). `pinyin` must already hold
// the wanted CharNum.
std::string ConvertUtf8(Pinyin& pinyin, std::string_view text, Layout layout,
                        const std::string& name);

// A growing array of UTF-16 units, its room not cleared as it grows (each
// unit is written before it is read).
class UnitBuffer {
 public:
  const char16_t* data() const { return data_.get(); }
  std::size_t size() const { return size_; }
  void Clear() { size_ = 0; }
  void Reserve(std::size_t capacity);
  // Adds `count` units to the end and returns where they go, for the
  // caller to write.
  char16_t* Extend(std::size_t count);
  // Frees the memory when there is room for more than `kept` units.
  void Trim(std::size_t kept);

 private:
  std::unique_ptr<char16_t[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// The engine's result of a text given as code points, and what a Python
// str of it needs: how many code points
// it has as the command writes it (in LF text the CR of each CR LF
// dropped, surrogate pairs joined, an unpaired surrogate as U+FFFD) and the
// least level that holds them all: 0 ASCII and 1 Latin-1 (one byte a code
// point), 2 the BMP (two bytes), 3 all of Unicode (four bytes), as a Python
// str holds them.
struct EngineResult {
  UnitBuffer units;  // CR LF line breaks
  bool lf_text = true;
  std::size_t code_points = 0;
  int level = 0;
};

// Converts a text given as code points (one, two or four bytes each, as a
// Python str holds them; `width` says which) as the command converts its
// UTF-8. Line breaks follow the command's rule: the first LF decides
// between CR LF text (passed on as it is) and LF text (each LF goes to the
// engine as CR LF, a CR stays an ordinary unit, and the CR of each CR LF of
// the result is dropped). The engine is called batch by batch, each batch
// cut after a line break (the result does not depend on where), converted
// to UTF-16 and its result tallied while both are in the caches. Returns
// false, with the index of the offending code point in `fault`, when the
// text holds a surrogate code point, which has no UTF-8 form and which the
// command therefore never receives. `pinyin` must already hold the wanted
// CharNum.
bool ConvertCodePoints(Pinyin& pinyin, const void* text, int width, std::size_t size,
                       Layout layout, EngineResult& result, std::size_t& fault);

// Writes the code points of `result` to `out`, which has room for
// result.code_points of them at result.level's width.
void WriteCodePoints(const EngineResult& result, void* out);

// Converts the file `source` into the file `target` (created or replaced),
// batch by batch with flat memory, exactly as the command converts one
// input file. Throws tolvi::cli::IoError when a file cannot be opened, read
// or written, InputError for ill-formed UTF-8; the target then holds the
// output of the lines before the fault.
void ConvertFile(Pinyin& pinyin, const std::filesystem::path& source,
                 const std::filesystem::path& target, Layout layout);

}  // namespace tolvi::python

#endif  // TOLVI_PYTHON_TEXT_H_
