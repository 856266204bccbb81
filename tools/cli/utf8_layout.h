// The readings and inline layouts written straight as UTF-8.
//
// The engine writes these layouts in UTF-16 by copying, for each piece of
// its scan, a text composed in the table (dictionary/outputs.h); the
// command then had to encode the whole result in a pass of its own.
// Utf8Layout holds the UTF-8 form of every composed output of the table's
// pair, made once for a run beside the shared table, and copies those bytes
// for the same scan (ScanComposedPieces), so the result needs no encoding.
//
// Why the bytes are those of encoding the UTF-16 result: the UTF-8 of a
// concatenation is the concatenation of the pieces' UTF-8 except where
// half of a surrogate pair ends one piece and the other half begins the
// next (a character beyond U+FFFF, whose halves the engine reads as two
// characters), or where a half is unpaired (written as U+FFFD). The few
// pieces that hold a surrogate unit are therefore encoded as they are
// written, a high half that ends one as U+FFFD which the next such piece
// turns into the pair when it begins with the low half and nothing came
// between. Every other code point is one unit of the UTF-16 result, so the
// readings layout's sentence capitals (convert/capitals.h) can be applied
// to the bytes code point by code point with the same rules, and CR LF
// turned into LF (LF output) as bytes: CR and LF never occur inside a
// longer sequence.
//
// Threads: a made Utf8Layout is only read; any threads may write with it
// at once while the table stays as it was when it was made.

#ifndef TOLVI_TOOLS_CLI_UTF8_LAYOUT_H_
#define TOLVI_TOOLS_CLI_UTF8_LAYOUT_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dictionary/char_table.h"

namespace tolvi::cli {

// A composed output in UTF-8: up to N - 1 bytes held in the record, which
// is copied whole; or, by `length`, a text in the layout's arena (its
// offset and size in `bytes`), or one that holds a surrogate unit and is
// encoded from the composed output as it is written.
template <std::size_t N>
struct alignas(N) Utf8Piece {
  static constexpr std::size_t kInlineBytes = N - 1;
  static constexpr std::uint8_t kInArena = 0xFE;
  static constexpr std::uint8_t kSurrogates = 0xFF;
  std::array<char, N - 1> bytes{};
  std::uint8_t length = 0;
};
using Utf8UnitPiece = Utf8Piece<16>;
using Utf8WordPiece = Utf8Piece<32>;
static_assert(sizeof(Utf8UnitPiece) == 16 && sizeof(Utf8WordPiece) == 32);

class Utf8Layout {
 public:
  // The UTF-8 forms of `table`'s composed outputs. REQUIRES: the outputs
  // are ready for a readings or inline pair (flag1 1 or 2); the table
  // outlives the layout and is not written while it is used. Throws
  // std::logic_error when the outputs are not ready.
  explicit Utf8Layout(const CharTable& table);

  std::uint8_t Flag0() const { return Flag0_; }
  std::uint8_t flag1() const { return flag1_; }

  // Replaces `bytes` with the layout of `text` (engine text: line breaks
  // are CR LF) in UTF-8, sentence capitals included for readings, every
  // CR LF of the result written as LF when `lf`: the bytes EncodeUtf8
  // gives for the engine's result. Returns the unpaired surrogates written
  // as U+FFFD. The text gets the scan's guard units and loses them again.
  std::size_t Write(std::u16string& text, bool lf, std::string& bytes) const;

 private:
  const CharTable& table_;
  std::uint8_t Flag0_ = 0;
  std::uint8_t flag1_ = 2;
  std::unique_ptr<Utf8UnitPiece[]> units_;       // CharTable::kSize records
  std::array<std::vector<Utf8WordPiece>, 3> words_;  // parallel to table.Outputs.words
  std::vector<char> arena_;
  // The most bytes a piece held in a record writes per code unit of text
  // it stands for: with the arena texts, the result's size.
  std::size_t bytes_per_unit_ = 1;
};

// The readings layout's sentence capitals (CapitalizeSentences) over the
// UTF-8 `bytes` of a result, and, when `lf`, every CR LF made LF; the
// bytes may only get fewer (U+0261 becomes G).
void FinishUtf8(std::string& bytes, bool capitals, bool lf);

}  // namespace tolvi::cli

#endif  // TOLVI_TOOLS_CLI_UTF8_LAYOUT_H_
