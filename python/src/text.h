// The conversions behind the Python module, free of Python so that they run
// with the interpreter lock released.
//
// Text and files go through the tolvipinyin command's own reader and batch
// converter (tools/cli/batches.h): the same UTF-8 decoding, the same rule
// for line breaks (the first LF decides between LF and CR LF text) and the
// same output bytes, so a result always equals what the command writes for
// the same input.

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

// Converts UTF-8 `text` as one whole input and returns the command's output
// bytes. Throws tolvi::cli::InputError for ill-formed UTF-8 (the message
// names `name`, the byte offset and the line). `pinyin` must already hold
// the wanted CharNum.
std::string ConvertUtf8(Pinyin& pinyin, std::string_view text, Layout layout,
                        const std::string& name);

// Converts the file `source` into the file `target` (created or replaced),
// batch by batch with flat memory, exactly as the command converts one
// input file. Throws tolvi::cli::IoError when a file cannot be opened, read
// or written, InputError for ill-formed UTF-8; the target then holds the
// output of the lines before the fault.
void ConvertFile(Pinyin& pinyin, const std::filesystem::path& source,
                 const std::filesystem::path& target, Layout layout);

}  // namespace tolvi::python

#endif  // TOLVI_PYTHON_TEXT_H_
