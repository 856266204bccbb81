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

// Where the result of a str's conversion is written: room made by the
// caller (the module makes it a Python str, so that the result is written
// once, straight into the object it returns) at the width of a level: 0
// ASCII and 1 Latin-1 (one byte a code point), 2 the BMP (two bytes), 3 all
// of Unicode (four bytes), as a Python str holds them.
class ResultRoom {
 public:
  virtual ~ResultRoom() = default;
  // Makes the room hold at least `capacity` code points at `level`'s
  // width, the first `kept` code points of the room before (if any) kept
  // in it (at the new width, which holds them), and returns where the
  // room's code points start. Throws when it cannot.
  virtual void* Resize(std::size_t capacity, int level, std::size_t kept) = 0;
};

// What a str's conversion wrote into its ResultRoom: how many code points
// (as the command writes them: in LF text the CR of each CR LF dropped,
// surrogate pairs joined, an unpaired surrogate as U+FFFD) and at which
// level, the least that holds them all.
struct StrResult {
  std::size_t code_points = 0;
  int level = 0;
};

// Converts a text given as code points (one, two or four bytes each, as a
// Python str holds them; `width` says which) as the command converts its
// UTF-8, and writes the result into `room`. Line breaks follow the
// command's rule: the first LF decides between CR LF text (passed on as it
// is) and LF text (each LF goes to the engine as CR LF, a CR stays an
// ordinary unit, and the CR of each CR LF of the result is dropped). The
// engine is called batch by batch, each batch cut after a line break (the
// result does not depend on where), converted to UTF-16, and its result
// written into the room while it is in the caches; the room starts at the
// level of the first batch's result (of Unicode for a text beyond the BMP)
// and is widened when a later one needs more (narrowed at the end when the
// result needs less). Returns false, with the index of the offending code point in
// `fault`, when the text holds a surrogate code point, which has no UTF-8
// form and which the command therefore never receives. `pinyin` must
// already hold the wanted CharNum.
bool ConvertCodePoints(Pinyin& pinyin, const void* text, int width, std::size_t size,
                       Layout layout, ResultRoom& room, StrResult& result, std::size_t& fault);

// The copies of a str's conversion alone, for the tests that hold their
// wide (AVX-512) forms to the plain ones. WideLoopsRun tells whether the
// wide forms run on this processor (conversions then use them); asking
// EngineText or ResultText for them elsewhere throws
// std::invalid_argument.
bool WideLoopsRun();

// The engine text of the code points `text` (as for ConvertCodePoints) as
// one batch of LF text (each LF as CR LF) or CR LF text, into `units`.
// Returns false, with the index of the code point in `fault`, at a
// surrogate code point.
bool EngineText(const void* text, int width, std::size_t size, bool lf_text, bool wide,
                std::u16string& units, std::size_t& fault);

// The code points of the engine result `units`, taken as a whole result of
// LF text or CR LF text (see ConvertCodePoints), at the width of `level`:
// one, one, two or four bytes each. `needed` receives the least level that
// holds them.
std::string ResultText(std::u16string_view units, bool lf_text, int level, bool wide,
                       int& needed);

// Converts the file `source` into the file `target` (created or replaced),
// batch by batch with flat memory, exactly as the command converts one
// input file. Throws tolvi::cli::IoError when a file cannot be opened, read
// or written, InputError for ill-formed UTF-8; the target then holds the
// output of the lines before the fault.
void ConvertFile(Pinyin& pinyin, const std::filesystem::path& source,
                 const std::filesystem::path& target, Layout layout);

}  // namespace tolvi::python

#endif  // TOLVI_PYTHON_TEXT_H_
