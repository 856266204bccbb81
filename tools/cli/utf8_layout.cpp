#include "tools/cli/utf8_layout.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "convert/capitals.h"
#include "convert/scan.h"
#include "dictionary/text_marks.h"

namespace tolvi::cli {

namespace {

// Writes the UTF-8 of a code point at out[size].
void PutCodePoint(std::uint32_t value, char* out, std::size_t& size) {
  if (value < 0x80) {
    out[size++] = static_cast<char>(value);
    return;
  }
  if (value < 0x800) {
    out[size++] = static_cast<char>(0xC0 | (value >> 6));
  } else if (value < 0x10000) {
    out[size++] = static_cast<char>(0xE0 | (value >> 12));
    out[size++] = static_cast<char>(0x80 | ((value >> 6) & 0x3F));
  } else {
    out[size++] = static_cast<char>(0xF0 | (value >> 18));
    out[size++] = static_cast<char>(0x80 | ((value >> 12) & 0x3F));
    out[size++] = static_cast<char>(0x80 | ((value >> 6) & 0x3F));
  }
  out[size++] = static_cast<char>(0x80 | (value & 0x3F));
}

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// Writes the UTF-8 of `text` at `out` (room for three bytes a unit) and
// returns its size, or kNone when the text holds a surrogate unit.
std::size_t EncodeBmp(std::u16string_view text, char* out) {
  std::size_t size = 0;
  for (const char16_t unit : text) {
    if (unit >= 0xD800 && unit <= 0xDFFF) return kNone;
    PutCodePoint(unit, out, size);
  }
  return size;
}

// Makes `piece` the piece for one composed output, its longer texts put in
// `arena`. `units` is how many code units of text the piece stands for.
template <std::size_t N>
void MakePiece(std::u16string_view text, std::size_t units, std::vector<char>& arena,
               std::size_t& bytes_per_unit, Utf8Piece<N>& piece) {
  // Nearly every output is a few units: encoded on the stack.
  constexpr std::size_t kShort = 64;
  char buffer[3 * kShort];
  std::string long_bytes;
  char* bytes = buffer;
  if (text.size() > kShort) {
    long_bytes.resize(3 * text.size());
    bytes = long_bytes.data();
  }
  const std::size_t size = EncodeBmp(text, bytes);
  if (size == kNone) {
    piece.length = Utf8Piece<N>::kSurrogates;
  } else if (size <= Utf8Piece<N>::kInlineBytes) {
    std::memcpy(piece.bytes.data(), bytes, size);
    piece.length = static_cast<std::uint8_t>(size);
    bytes_per_unit = std::max(bytes_per_unit, (size + units - 1) / units);
  } else {
    const OutputText place{static_cast<std::uint32_t>(arena.size()),
                           static_cast<std::uint32_t>(size)};
    arena.insert(arena.end(), bytes, bytes + size);
    std::memcpy(piece.bytes.data(), &place, sizeof place);
    piece.length = Utf8Piece<N>::kInArena;
  }
}

// Bytes kept writable past the end of the result, so that a record is
// copied whole whatever its length.
constexpr std::size_t kSlack = 32;

}  // namespace

Utf8Layout::Utf8Layout(const CharTable& table) : table_(table) {
  const PreparedOutputs& outputs = table.Outputs;
  if (!outputs.ready || (outputs.flag1 != 1 && outputs.flag1 != 2) || !outputs.units) {
    throw std::logic_error("Utf8Layout: the table's readings or inline outputs are not composed");
  }
  Flag0_ = outputs.Flag0;
  flag1_ = outputs.flag1;
  units_ = std::make_unique<Utf8UnitPiece[]>(CharTable::kSize);
  for (std::size_t unit = 0; unit < CharTable::kSize; ++unit) {
    MakePiece(outputs.TextOf(outputs.units[unit]), 1, arena_, bytes_per_unit_, units_[unit]);
  }
  for (std::size_t n = 0; n < 3; ++n) {
    const auto& words = outputs.words[n];
    words_[n].resize(words.size());
    for (std::size_t entry = 0; entry < words.size(); ++entry) {
      MakePiece(outputs.TextOf(words[entry]), n + 2, arena_, bytes_per_unit_, words_[n][entry]);
    }
  }
}

namespace {

// Writes the pieces of one text into `bytes`, which is kept kSlack bytes
// longer than what is written.
class Utf8Writer {
 public:
  Utf8Writer(std::string& bytes, std::size_t estimate) : bytes_(bytes) {
    bytes_.resize(estimate + kSlack);
    out_ = bytes_.data();
  }

  // A record is copied whole and counts its bytes; room for the next one
  // is made when the estimate falls short, which only arena texts and
  // surrogates can make happen.
  template <std::size_t N>
  void Add(const Utf8Piece<N>& piece, const std::vector<char>& arena, auto&& utf16) {
    if (piece.length > Utf8Piece<N>::kInlineBytes) {
      if (piece.length == Utf8Piece<N>::kInArena) {
        AddArena(piece, arena);
      } else {
        AddSurrogates(utf16());
      }
      return;
    }
    if (size_ + kSlack > bytes_.size()) Grow(0);
    std::memcpy(out_ + size_, &piece, sizeof piece);
    size_ += piece.length;
  }

  // The bytes written; returns the unpaired surrogates.
  std::size_t Finish() {
    bytes_.resize(size_);
    return unpaired_;
  }

 private:
  template <std::size_t N>
  void AddArena(const Utf8Piece<N>& piece, const std::vector<char>& arena) {
    OutputText place;
    std::memcpy(&place, piece.bytes.data(), sizeof place);
    if (size_ + place.length + kSlack > bytes_.size()) Grow(place.length);
    std::memcpy(out_ + size_, arena.data() + place.offset, place.length);
    size_ += place.length;
  }

  // A composed output with a surrogate unit, encoded as EncodeUtf8 encodes
  // it within the whole result.
  void AddSurrogates(std::u16string_view text) {
    if (size_ + 3 * text.size() + kSlack > bytes_.size()) Grow(3 * text.size());
    const bool after_high = high_end_ == size_;
    high_end_ = kNone;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const std::uint32_t unit = text[i];
      if (unit < 0xD800 || unit > 0xDFFF) {
        PutCodePoint(unit, out_, size_);
      } else if (unit >= 0xDC00) {
        if (i == 0 && after_high) {
          // The high half that ended the piece before was written as
          // U+FFFD: it and this half are one character.
          size_ -= 3;
          --unpaired_;
          PutCodePoint(0x10000 + ((high_ - 0xD800) << 10) + (unit - 0xDC00), out_, size_);
        } else {
          PutCodePoint(0xFFFD, out_, size_);
          ++unpaired_;
        }
      } else if (i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
        PutCodePoint(0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00u), out_, size_);
        ++i;
      } else {
        PutCodePoint(0xFFFD, out_, size_);
        ++unpaired_;
        if (i + 1 == text.size()) {
          high_ = unit;
          high_end_ = size_;
        }
      }
    }
  }

  void Grow(std::size_t more) {
    bytes_.resize(2 * bytes_.size() + more + kSlack);
    out_ = bytes_.data();
  }

  std::string& bytes_;
  char* out_ = nullptr;
  std::size_t size_ = 0;
  std::size_t unpaired_ = 0;
  // Where the U+FFFD written for a high half that ended a piece ends, while
  // nothing has been written after it; and that half.
  std::size_t high_end_ = kNone;
  std::uint32_t high_ = 0;
};

}  // namespace

std::size_t Utf8Layout::Write(std::u16string& text, bool lf, std::string& bytes) const {
  const std::size_t length = AppendGuardUnits(text);
  const PreparedOutputs& outputs = table_.Outputs;
  const UnitOutput* const first = outputs.units.get();
  Utf8Writer writer(bytes, length * bytes_per_unit_);
  ScanComposedPieces<PieceWalk::kByStarts>(
      table_, text.data(), length,
      [&](const ComposedPiece& piece) {
        if (piece.Length == 1) {
          const auto& unit = *static_cast<const UnitOutput*>(piece.Output);
          writer.Add(units_[static_cast<std::size_t>(&unit - first)], arena_,
                     [&] { return outputs.TextOf(unit); });
          return;
        }
        const std::size_t n = piece.Length;
        writer.Add(words_[n - 2][piece.Entry], arena_,
                   [&] { return outputs.TextOf(outputs.words[n - 2][piece.Entry]); });
      },
      [](std::size_t) {});
  text.resize(length);
  const std::size_t unpaired = writer.Finish();
  FinishUtf8(bytes, flag1_ == 2, lf);
  return unpaired;
}

namespace {

inline bool IndentAt(const unsigned char* b, std::size_t p, std::size_t n) {
  if (p >= n) return false;
  if (b[p] == ' ') return true;
  return p + 2 < n && b[p] == 0xE3 && b[p + 1] == 0x80 && b[p + 2] == 0x80;  // U+3000
}

// Whether a sentence mark of three bytes starts at b[p] (p + 2 < n):
// U+FF01, U+FF1F or U+3002.
inline bool WideMarkAt(const unsigned char* b, std::size_t p) {
  if (b[p] == 0xEF) return b[p + 1] == 0xBC && (b[p + 2] == 0x81 || b[p + 2] == 0x9F);
  return b[p] == 0xE3 && b[p + 1] == 0x80 && b[p + 2] == 0x82;
}

// The first position from `p` on that holds CR or, with `marks`, a sentence
// mark (! . ? and U+FF01, U+FF1F, U+3002): while no capital is pending only
// those can change the capital pass's state. Sixteen bytes are looked at a
// time where the processor offers it.
template <bool marks>
std::size_t FindArming(const unsigned char* b, std::size_t p, std::size_t n) {
#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
  auto same = [](__m128i block, unsigned char byte) {
    return _mm_cmpeq_epi8(block, _mm_set1_epi8(static_cast<char>(byte)));
  };
  // The three-byte marks are matched whole: their lead bytes also begin
  // the comma and the other fullwidth and CJK punctuation.
  for (; p + 18 <= n; p += 16) {
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + p));
    __m128i hits = same(first, '\r');
    if constexpr (marks) {
      const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + p + 1));
      const __m128i third = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + p + 2));
      const __m128i narrow =
          _mm_or_si128(_mm_or_si128(same(first, '!'), same(first, '.')), same(first, '?'));
      const __m128i fullwidth =
          _mm_and_si128(_mm_and_si128(same(first, 0xEF), same(second, 0xBC)),
                        _mm_or_si128(same(third, 0x81), same(third, 0x9F)));
      const __m128i stop = _mm_and_si128(_mm_and_si128(same(first, 0xE3), same(second, 0x80)),
                                         same(third, 0x82));
      hits = _mm_or_si128(hits, _mm_or_si128(narrow, _mm_or_si128(fullwidth, stop)));
    }
    if (const int mask = _mm_movemask_epi8(hits)) {
      return p + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    }
  }
#endif
  for (; p < n; ++p) {
    if (b[p] == '\r') return p;
    if constexpr (marks) {
      if (b[p] == '!' || b[p] == '.' || b[p] == '?') return p;
      if (p + 2 < n && WideMarkAt(b, p)) return p;
    }
  }
  return n;
}

}  // namespace

void FinishUtf8(std::string& text, bool capitals, bool lf) {
  if (!capitals && !lf) return;
  auto* const b = reinterpret_cast<unsigned char*>(text.data());
  const std::size_t n = text.size();
  bool pending = capitals && IndentAt(b, 0, n);
  // Bytes are read at r and written at w <= r, so a removed CR or a
  // shorter capital moves the rest down as the pass goes.
  std::size_t r = 0;
  std::size_t w = 0;
  auto keep = [&](std::size_t count) {
    if (w != r) std::memmove(b + w, b + r, count);
    w += count;
    r += count;
  };
  while (r < n) {
    if (!pending) {
      const std::size_t next = capitals ? FindArming<true>(b, r, n) : FindArming<false>(b, r, n);
      keep(next - r);
      if (r == n) break;
    }
    const unsigned lead = b[r];
    if (lead == '\r') {
      const bool before_lf = r + 1 < n && b[r + 1] == '\n';
      if (capitals) pending = before_lf && IndentAt(b, r + 2, n);
      if (lf && before_lf) {
        ++r;  // the LF that follows is kept
      } else {
        keep(1);
      }
      continue;
    }
    const std::size_t count = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (count == 4) {
      // Beyond U+FFFF: two units in UTF-16, neither of which the pass
      // changes or is changed by.
      keep(count);
      continue;
    }
    const char16_t c = static_cast<char16_t>(
        count == 1   ? lead
        : count == 2 ? ((lead & 0x1Fu) << 6) | (b[r + 1] & 0x3Fu)
                     : ((lead & 0x0Fu) << 12) | ((b[r + 1] & 0x3Fu) << 6) | (b[r + 2] & 0x3Fu));
    if (IsSentenceMark(c)) {
      pending = true;
      keep(count);
      continue;
    }
    const char16_t capital = CapitalOf(c);
    if (capital == u'\0') {
      if (IsCapital(c)) pending = false;
      keep(count);
      continue;
    }
    if (!pending) {
      keep(count);
      continue;
    }
    pending = false;
    // No capital is longer than its letter (U+0261, two bytes, becomes G).
    PutCodePoint(capital, text.data(), w);
    r += count;
  }
  text.resize(w);
}

}  // namespace tolvi::cli
