// The readings and inline layouts from the table's composed outputs
// (dictionary/outputs.h): every piece of the scan is one text to copy.

#ifndef TOLVI_CONVERT_COMPOSED_H_
#define TOLVI_CONVERT_COMPOSED_H_

#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "convert/output.h"
#include "convert/scan.h"
#include "dictionary/char_table.h"

namespace tolvi {

// Appends the output of every piece of text[0, length) to `out`.
// REQUIRES: the scan's guard units after the text. Throws std::logic_error
// when the table's outputs are not those of (Flag0, flag1).
inline void WriteComposed(const CharTable& table, std::uint8_t Flag0, std::uint8_t flag1,
                          const char16_t* text, std::size_t length, OutputBuffer& out) {
  const PreparedOutputs& outputs = table.Outputs;
  if (!outputs.Ready(Flag0, flag1)) {
    throw std::logic_error("the table is not prepared for the layout it is asked to write");
  }
  ScanComposed(
      table, text, length, [&](const UnitOutput& unit) { out.Add(unit, outputs); },
      [&](std::size_t n, std::uint32_t entry) {
        out.Add(outputs.words[n - 2][entry], outputs);
      });
}

}  // namespace tolvi

#endif  // TOLVI_CONVERT_COMPOSED_H_
