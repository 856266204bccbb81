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
  char16_t* cursor = out.Claim(0);
  ScanComposedPieces<PieceWalk::kByStarts>(
      table, text, length,
      [&](const ComposedPiece& piece) {
        if (OutputBuffer::InArena(piece.Output)) [[unlikely]] {
          // Room for the text and for the rest of the block's pieces.
          out.Release(cursor);
          out.Add(outputs.ArenaText(piece.Output));
          cursor = out.Claim(scan_internal::kBlock * OutputBuffer::kPieceUnits);
          return;
        }
        cursor = OutputBuffer::WritePiece(cursor, piece.Output);
      },
      [&](std::size_t count) {
        out.Release(cursor);
        cursor = out.Claim(count * OutputBuffer::kPieceUnits);
      });
  out.Release(cursor);
}

}  // namespace tolvi

#endif  // TOLVI_CONVERT_COMPOSED_H_
