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

// The columns of units[0, n): two a unit less one for each narrow one.
inline std::size_t Columns(const char16_t* units, std::size_t n) {
  std::size_t i = 0;
  std::size_t columns = 0;
#if defined(__SSE2__)
  // A unit is narrow when unit - 1, wrapping, is at most 0x02FE: the
  // saturating subtraction of 0x02FE then leaves zero. A block's columns
  // are summed over its bytes.
  const __m128i one = _mm_set1_epi16(1);
  const __m128i last_narrow = _mm_set1_epi16(0x02FE);
  const __m128i two = _mm_set1_epi16(2);
  __m128i sums = _mm_setzero_si128();
  for (; i + 8 <= n; i += 8) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
    const __m128i over = _mm_subs_epu16(_mm_sub_epi16(block, one), last_narrow);
    const __m128i narrow = _mm_cmpeq_epi16(over, _mm_setzero_si128());
    sums = _mm_add_epi64(sums, _mm_sad_epu8(_mm_add_epi16(two, narrow), _mm_setzero_si128()));
  }
  columns = static_cast<std::size_t>(_mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4));
#endif
  for (; i < n; ++i) columns += static_cast<std::size_t>(ColumnWidth(units[i]));
  return columns;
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
    std::size_t c = width;
    while (r[p + c - 1] != u' ') {
      if (--c == 0) {
        c = width;
        break;
      }
    }
    // The characters that fill c columns; a wide one that straddles the cut
    // stays here and the reading piece takes one more unit to cover it.
    // A unit takes one or two columns, so half as many units as columns
    // left never fill more than them: those are summed at once, as often
    // as two columns or more are left, and the rest taken one by one.
    std::size_t n = 0;
    std::size_t w = 0;
    while (c - w >= 2 && q + n < t.size()) {
      const std::size_t left = t.size() - q - n;
      const std::size_t m = (c - w) / 2 < left ? (c - w) / 2 : left;
      w += wrap_internal::Columns(t.data() + q + n, m);
      n += m;
    }
    while (w < c && q + n < t.size()) {
      w += static_cast<std::size_t>(ColumnWidth(t[q + n]));
      ++n;
      if (w == c + 1) ++c;
    }
    emit(r.substr(p, c), t.substr(q, n));
    p += c;
    q += n;
  }
  emit(r.substr(p), t.substr(q < t.size() ? q : t.size()));
}

}  // namespace tolvi

#endif  // TOLVI_CONVERT_WRAP_H_
