// The conversions behind the Python module, free of Python so that they run
// with the interpreter lock released.
//
// UTF-8 text and files go through the tolvipinyin command's own reader and
// batch converter (tools/cli/batches.h): the same decoding, the same rule
// for line breaks (the first LF decides between LF and CR LF text) and the
// same output bytes. A Python str takes a shorter way, from its code points
// to the engine's UTF-16 and back, by the same rules. Either way a result
// equals what the command writes for the same input.

#ifndef TOLVI_PYTHON_TEXT_H_
#define TOLVI_PYTHON_TEXT_H_

#include <cstdint>
#include <filesystem>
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

// The engine's text for a text given as code points (one byte, two bytes or
// four bytes each, as a Python str holds them), by the command's rule for
// line breaks: the first LF decides between CR LF text (passed on as it
// is) and LF text (each LF becomes CR LF, a CR stays an ordinary unit).
// Code points above U+FFFF become surrogate pairs. Returns false, with the
// index of the offending code point in `fault`, when the text holds a
// surrogate code point, which has no UTF-8 form and which the command
// therefore never receives.
struct EngineText {
  std::u16string units;
  bool lf_text = true;  // the result's CR LF pairs become LF again
};
template <class CodePoint>
bool ToEngineText(const CodePoint* text, std::size_t size, EngineText& engine, std::size_t& fault);

// Converts `engine` (already given the wanted CharNum) into `result`,
// whose buffer is reused. The engine is called batch by batch, each batch
// cut at a line break; the result does not depend on where.
struct EngineResult {
  // The engine's output, CR LF line breaks.
  std::u16string units;
  // The output as the command writes it: LF line breaks for LF text (the
  // CR of each CR LF dropped: the text held no LF of its own, so every CR
  // LF of the result is a line break), surrogate pairs joined, an unpaired
  // surrogate as U+FFFD. How many code points that is, and a bound of the
  // largest that selects the Python string's width (exact below U+10000).
  bool lf_text = true;
  std::size_t code_points = 0;
  char32_t max_point = 0;
  bool has_surrogates = false;
};
void ConvertEngineText(Pinyin& pinyin, const EngineText& engine, Layout layout,
                       EngineResult& result);

// Writes the code points of `result` (see EngineResult) to `out`, which
// has room for them all and units wide enough for the largest.
template <class Out>
void WriteCodePoints(const EngineResult& result, Out* out);

// Converts the file `source` into the file `target` (created or replaced),
// batch by batch with flat memory, exactly as the command converts one
// input file. Throws tolvi::cli::IoError when a file cannot be opened, read
// or written, InputError for ill-formed UTF-8; the target then holds the
// output of the lines before the fault.
void ConvertFile(Pinyin& pinyin, const std::filesystem::path& source,
                 const std::filesystem::path& target, Layout layout);

}  // namespace tolvi::python

#endif  // TOLVI_PYTHON_TEXT_H_
