// Output assembly shared by the converters.
//
// A converter's result is the concatenation, in text order, of one slot per
// text position (a reading or syllable of the table, characters of the text,
// centring spaces). Rather than keeping the slots and joining them at the
// end, the converters write each slot's units straight into one buffer as the
// scan produces them: the same string, without a list of pieces that, for a
// long text, is larger than the cache. The buffer takes room for an estimate
// up front and doubles in the rare case the estimate is short. The room is
// filled (std::u16string zero-fills what it resizes to) one window at a time
// just ahead of the writes, so that a long result is not first filled over
// all its memory and then written over it again.

#ifndef TOLVI_CONVERT_OUTPUT_H_
#define TOLVI_CONVERT_OUTPUT_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "dictionary/char_table.h"

namespace tolvi {

class OutputBuffer {
 public:
  explicit OutputBuffer(std::size_t estimate) {
    out_.reserve(estimate + kSlack);
    out_.resize(estimate + kSlack < kWindow ? estimate + kSlack : kWindow);
  }

  void Add(const char16_t* data, std::size_t size) {
    if (size_ + size + kSlack > out_.size()) Grow(size);
    CopyUnits(out_.data() + size_, data, size);
    size_ += size;
  }
  void Add(std::u16string_view text) { Add(text.data(), text.size()); }
  // A text of the table: at least `readable` units may be read from its
  // start, so a text that short is copied in one fixed-size move whatever
  // its length, without a branch on the length.
  template <std::size_t readable>
  void AddPadded(std::u16string_view text) {
    static_assert(readable == kSlack);
    const std::size_t size = text.size();
    if (size_ + size + kSlack > out_.size()) Grow(size);
    char16_t* out = out_.data() + size_;
    if (size <= readable) {
      std::memcpy(out, text.data(), readable * sizeof(char16_t));
    } else {
      std::memcpy(out, text.data(), size * sizeof(char16_t));
    }
    size_ += size;
  }
  // A unit's composed output (outputs.h): the units its record holds, moved
  // whole, or its text in the output arena.
  template <std::size_t K>
  void Add(const InlineOutput<K>& output, const PreparedOutputs& outputs) {
    if ((output.flags & InlineOutput<K>::kInArena) == 0) {
      if (size_ + K > out_.size()) Grow(K);
      std::memcpy(out_.data() + size_, output.units.data(), sizeof output.units);
      size_ += output.length;
      return;
    }
    AddPadded<kSlack>(outputs.ArenaText(output.units.data()));
  }
  // Raw writing for a converter's inner loop: Claim(units) gives where to
  // write and room for `units` units plus the slack; Release(end) takes the
  // units written up to `end`. Nothing else may be added in between.
  char16_t* Claim(std::size_t units) {
    Reserve(units);
    return out_.data() + size_;
  }
  void Release(const char16_t* end) { size_ = static_cast<std::size_t>(end - out_.data()); }
  // The most units a move of a composed record writes (WritePiece).
  static constexpr std::size_t kPieceUnits = sizeof(WordOutput) / sizeof(char16_t);

  // Writes a piece's composed output (ScanComposedPieces) at `out`, a
  // UnitOutput or a WordOutput, and returns the end of what it wrote. The
  // two kinds of record are alike (the units, then the length and flags),
  // so either is one fixed 32-byte move and its length is read at one
  // place, with nothing that depends on its kind. REQUIRES: room for
  // kPieceUnits units at `out`, and the record's text is not in the arena
  // (InArena).
  static char16_t* WritePiece(char16_t* out, const void* record) {
    std::memcpy(out, record, sizeof(WordOutput));
    return out + PieceLength(record);
  }
  static std::uint16_t PieceLength(const void* record) {
    return static_cast<const WordOutput*>(record)->length;
  }
  static std::uint16_t PieceFlags(const void* record) {
    return static_cast<const WordOutput*>(record)->flags;
  }
  static bool InArena(const void* record) {
    return (PieceFlags(record) & WordOutput::kInArena) != 0;
  }
  void AddUnit(char16_t unit) {
    if (size_ + 1 + kSlack > out_.size()) Grow(1);
    out_[size_++] = unit;
  }
  void AddSpaces(std::size_t count) {
    if (size_ + count + kSlack > out_.size()) Grow(count);
    char16_t* out = out_.data() + size_;
    if (count <= kSlack) {
      // Centring needs a few spaces at a time: one fixed-size move.
      std::memcpy(out, kSpaces, sizeof kSpaces);
    } else {
      std::char_traits<char16_t>::assign(out, count, u' ');
    }
    size_ += count;
  }

  // Makes `count` units part of the buffer and gives where they begin, for
  // the caller to write; kSlack more units after them may be written too.
  char16_t* Extend(std::size_t count) {
    if (size_ + count + kSlack > out_.size()) Grow(count);
    char16_t* out = out_.data() + size_;
    size_ += count;
    return out;
  }

  std::size_t size() const { return size_; }
  const char16_t* data() const { return out_.data(); }
  char16_t* data() { return out_.data(); }
  std::u16string_view view() const { return std::u16string_view(out_.data(), size_); }

  // Empties the buffer but keeps its room, so that a buffer used again and
  // again is neither allocated nor filled again.
  void Clear() { size_ = 0; }
  // Room for `units` units from now on, without moving again.
  void Reserve(std::size_t units) {
    if (size_ + units + kSlack > out_.size()) Grow(units);
  }

  // The units written so far; the buffer is left empty.
  std::u16string Take() {
    out_.resize(size_);
    size_ = 0;
    return std::move(out_);
  }

 private:
  // Room kept past the end, so that short copies may move eight units at a
  // time whatever their length.
  static constexpr std::size_t kSlack = 8;
  static constexpr char16_t kSpaces[kSlack] = {u' ', u' ', u' ', u' ', u' ', u' ', u' ', u' '};
  // Units filled at a time within the room taken: 32 KB, which stay in the
  // cache until they are written.
  static constexpr std::size_t kWindow = std::size_t{1} << 14;

  // The next window of the room taken, or, past that room, twice the room.
  void Grow(std::size_t more) {
    const std::size_t need = size_ + more + kSlack;
    std::size_t size = out_.size() + kWindow;
    if (size > out_.capacity()) size = out_.capacity();
    if (size < need) size = need > 2 * out_.size() ? need : 2 * out_.size();
    out_.resize(size);
  }

  // Nearly every slot is a syllable or a character of at most eight units:
  // those are copied with fixed-size moves (the slack keeps the overshoot in
  // the buffer), which saves a library call per slot.
  static void CopyUnits(char16_t* out, const char16_t* in, std::size_t n) {
    if (n >= 4 && n <= 8) {
      std::memcpy(out, in, 8);
      std::memcpy(out + n - 4, in + n - 4, 8);
    } else if (n >= 2 && n < 4) {
      std::memcpy(out, in, 4);
      std::memcpy(out + n - 2, in + n - 2, 4);
    } else if (n == 1) {
      *out = *in;
    } else if (n > 8) {
      std::memcpy(out, in, n * sizeof(char16_t));
    }
  }

  std::u16string out_;
  std::size_t size_ = 0;
};

}  // namespace tolvi

#endif  // TOLVI_CONVERT_OUTPUT_H_
