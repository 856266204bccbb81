// Line wrapping of the annotated layout.

#ifndef TOLVI_CONVERT_WRAP_H_
#define TOLVI_CONVERT_WRAP_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tolvi {

// Columns of a character-line unit: U+0001..U+02FF are narrow (one column),
// U+0000 and U+0300..U+FFFF wide (two).
inline int ColumnWidth(char16_t c) { return c >= 0x0001 && c <= 0x02FF ? 1 : 2; }

namespace wrap_internal {

// The units of units[0, size) that first fill c columns or more (the last
// may straddle the c-th column: their columns are then c + 1), and their
// columns; all of them when they fill fewer. REQUIRES: c >= 1.
struct Filled {
  std::size_t n;
  std::size_t w;
};

// FillColumns eight units at a time with SSE2, else one at a time: the
// fallback of the wide form below, and its reference in the tests.
inline Filled FillColumnsNarrow(const char16_t* units, std::size_t size, std::size_t c) {
  std::size_t n = 0;
  std::size_t w = 0;
#if defined(__SSE2__)
  // Eight units at a time: their columns (a unit is narrow when unit - 1,
  // wrapping, is at most 0x02FE, which the saturating subtraction of 0x02FE
  // leaves zero), summed lane by lane onto the columns before them, and the
  // first lane that reaches c. Sums stay below 2^15 while c does.
  if (c < 0x4000) {
    const __m128i one = _mm_set1_epi16(1);
    const __m128i last_narrow = _mm_set1_epi16(0x02FE);
    const __m128i two = _mm_set1_epi16(2);
    const __m128i short_of_c = _mm_set1_epi16(static_cast<short>(c - 1));
    const __m128i exactly_c = _mm_set1_epi16(static_cast<short>(c));
    __m128i before = _mm_setzero_si128();  // the columns before the block, in every lane
    for (; n + 8 <= size; n += 8) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + n));
      const __m128i over = _mm_subs_epu16(_mm_sub_epi16(block, one), last_narrow);
      __m128i sums = _mm_add_epi16(two, _mm_cmpeq_epi16(over, _mm_setzero_si128()));
      sums = _mm_add_epi16(sums, _mm_slli_si128(sums, 2));
      sums = _mm_add_epi16(sums, _mm_slli_si128(sums, 4));
      sums = _mm_add_epi16(sums, _mm_slli_si128(sums, 8));
      sums = _mm_add_epi16(sums, before);
      const auto reached =
          static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpgt_epi16(sums, short_of_c)));
      if (reached != 0) {
        const auto lane = static_cast<unsigned>(__builtin_ctz(reached));  // twice the lane
        const auto exact = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(sums, exactly_c)));
        return {n + lane / 2 + 1, ((exact >> lane) & 1u) != 0 ? c : c + 1};
      }
      before = _mm_shuffle_epi32(_mm_shufflehi_epi16(sums, 0xFF), 0xFF);
    }
    w = static_cast<std::size_t>(_mm_extract_epi16(before, 0));
  }
#endif
  while (n < size && w < c) w += static_cast<std::size_t>(ColumnWidth(units[n++]));
  return {n, w};
}

// Not on Windows: GCC there may keep 64-byte vectors on a stack aligned to
// 16 bytes only.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(_WIN32)
#define TOLVI_WRAP_WIDE_COLUMNS 1
// FillColumns 128 units at a time with AVX-512 and BMI2 (wrap.cpp), and
// whether this processor has them. The two give the same pieces.
extern const bool kWideColumns;
Filled FillColumnsWide(const char16_t* units, std::size_t size, std::size_t c);
#endif

inline Filled FillColumns(const char16_t* units, std::size_t size, std::size_t c) {
#if defined(TOLVI_WRAP_WIDE_COLUMNS)
  if (kWideColumns) return FillColumnsWide(units, size, c);
#endif
  return FillColumnsNarrow(units, size, c);
}

// The length of the longest piece of units[0, width) that ends with a
// space, or `width` when none does. The last eight units are compared at
// once where the processor offers it: a reading line has a space every few
// units, so the search rarely goes further back.
inline std::size_t PieceToSpace(const char16_t* units, std::size_t width) {
  std::size_t c = width;
#if defined(__SSE2__)
  if (c >= 8) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + c - 8));
    const auto spaces =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(block, _mm_set1_epi16(u' '))));
    if (spaces != 0) return c - 8 + (31 - static_cast<std::size_t>(__builtin_clz(spaces))) / 2 + 1;
    c -= 8;
  }
#endif
  while (c > 0 && units[c - 1] != u' ') --c;
  return c == 0 ? width : c;
}

}  // namespace wrap_internal

// Splits both lines at CR LF and writes each reading line above its
// character line, joined by CR LF (none after the last line). A pair whose
// reading line is longer than CharNum units is cut into pieces of at most
// CharNum columns, after a space where the reading allows; a wide character
// straddling a cut stays in the piece before it, whose reading piece grows
// by one unit. The last character piece holds all of the rest of its line,
// and a line that one side lacks counts as empty, so no text is ever lost.
// REQUIRES: CharNum >= 1.
std::u16string WrapLinePairs(std::u16string_view reading_line, std::u16string_view character_line,
                             std::int16_t CharNum);

// Cuts one pair (reading r over characters t, neither holding a CR LF) as
// WrapLinePairs does and calls `emit(reading_piece, character_piece)` for
// each output pair in order. REQUIRES: width >= 1.
template <class Emit>
void CutLinePair(std::u16string_view r, std::u16string_view t, std::size_t width, Emit&& emit) {
  if (r.size() <= width) {  // fits, or empty: the pair stays as it is
    emit(r, t);
    return;
  }
  std::size_t p = 0;
  std::size_t q = 0;
  while (p + width < r.size()) {
    // The longest piece of at most `width` units that ends with a space;
    // without a space in reach the cut falls inside a syllable.
    std::size_t c = wrap_internal::PieceToSpace(r.data() + p, width);
    // The characters that fill c columns; a wide one that straddles the cut
    // stays here and the reading piece takes one more unit to cover it.
    const auto [n, w] = wrap_internal::FillColumns(t.data() + q, t.size() - q, c);
    if (w == c + 1) ++c;
    emit(r.substr(p, c), t.substr(q, n));
    p += c;
    q += n;
  }
  emit(r.substr(p), t.substr(q < t.size() ? q : t.size()));
}

}  // namespace tolvi

#endif  // TOLVI_CONVERT_WRAP_H_
