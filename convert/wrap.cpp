#include "convert/wrap.h"

#include <algorithm>
#include <vector>

#include "convert/output.h"
#include "dictionary/text_marks.h"

#if defined(TOLVI_WRAP_WIDE_COLUMNS)
#include <immintrin.h>
#endif

namespace tolvi {

#if defined(TOLVI_WRAP_WIDE_COLUMNS)
namespace wrap_internal {

namespace {

bool HasWideColumns() {
  __builtin_cpu_init();  // may run before the constructors that set it up
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
}

}  // namespace

// Before it is set, at start-up, this reads false, and FillColumnsNarrow
// runs.
const bool kWideColumns = HasWideColumns();

// Each step takes 128 units as four quarters of 32, each a mask of its wide
// units (unit - 1, wrapping, above 0x02FE; the loads stop at `size`), so
// that a quarter fills its units plus its wide units in columns. Each
// quarter also gets a bit for each of its columns, set where a unit begins
// (the units' two-bit slots, "1" and "1 if wide", squeezed to the slots
// that exist). The quarter in which the columns left run out is chosen by
// comparisons, with no branch on the text, and its bits count the units
// that reach into the columns left and tell whether the last of them
// straddles the cut. A cut at 75 columns takes one step.
__attribute__((target("avx512f,avx512bw,bmi,bmi2,popcnt"))) Filled FillColumnsWide(
    const char16_t* units, std::size_t size, std::size_t c) {
  const __m512i one = _mm512_set1_epi16(1);
  const __m512i last_narrow = _mm512_set1_epi16(0x02FE);
  constexpr std::uint64_t kFirstSlots = 0x5555555555555555ull;
  constexpr std::uint64_t kSecondSlots = 0xAAAAAAAAAAAAAAAAull;
  std::size_t n = 0;
  std::size_t w = 0;
  while (n < size) {
    std::uint32_t wide[4];
    std::size_t ends[4];    // the columns of the step up to each quarter's end
    std::size_t taken = 0;  // units loaded
#pragma GCC unroll 4
    for (int quarter = 0; quarter < 4; ++quarter) {
      const std::size_t from = n + 32 * static_cast<std::size_t>(quarter);
      const std::size_t left = from < size ? size - from : 0;
      const std::size_t count = left < 32 ? left : 32;
      const auto valid = static_cast<__mmask32>(count == 32 ? 0xFFFFFFFFu : (1u << count) - 1);
      const __m512i block = _mm512_maskz_loadu_epi16(valid, units + (from < size ? from : size));
      wide[quarter] =
          _mm512_mask_cmpgt_epu16_mask(valid, _mm512_sub_epi16(block, one), last_narrow);
      taken += count;
      ends[quarter] = (quarter > 0 ? ends[quarter - 1] : 0) + count +
                      static_cast<std::size_t>(_mm_popcnt_u32(wide[quarter]));
    }
    const std::size_t left = c - w;  // at least 1
    if (ends[3] < left) {            // all of them, and more when there were 128
      w += ends[3];
      n += taken;
      continue;
    }
    // Made before the quarter is known: only additions, comparisons and
    // selections wait on the step's columns.
    std::uint64_t starts[4];
#pragma GCC unroll 4
    for (std::size_t quarter = 0; quarter < 4; ++quarter) {
      starts[quarter] =
          _pext_u64(kFirstSlots, kFirstSlots | _pdep_u64(wide[quarter], kSecondSlots));
    }
    const bool past0 = left > ends[0];
    const bool past1 = left > ends[1];
    const bool past2 = left > ends[2];
    const std::uint64_t in_quarter = past2   ? starts[3]
                                     : past1 ? starts[2]
                                     : past0 ? starts[1]
                                             : starts[0];
    const std::size_t before = past2 ? ends[2] : past1 ? ends[1] : past0 ? ends[0] : 0;
    const std::size_t end = past2 ? ends[3] : past1 ? ends[2] : past0 ? ends[1] : ends[0];
    const std::size_t in = left - before;  // 1 to the quarter's columns, at most 64
    const auto reaching =
        static_cast<std::size_t>(_mm_popcnt_u64(_bzhi_u64(in_quarter, static_cast<unsigned>(in))));
    const bool straddles = in < end - before && ((in_quarter >> in) & 1u) == 0;
    const std::size_t skipped =
        32 * (static_cast<std::size_t>(past0) + static_cast<std::size_t>(past1) +
              static_cast<std::size_t>(past2));
    return {n + skipped + reaching, straddles ? c + 1 : c};
  }
  return {n, w};
}

}  // namespace wrap_internal
#endif

std::u16string WrapLinePairs(std::u16string_view reading_line, std::u16string_view character_line,
                             std::int16_t CharNum) {
  const std::vector<std::u16string_view> readings = SplitAtCrLf(reading_line);
  const std::vector<std::u16string_view> characters = SplitAtCrLf(character_line);
  const auto width = static_cast<std::size_t>(CharNum < 1 ? 1 : CharNum);
  std::vector<std::u16string_view> lines;
  lines.reserve(2 * std::max(readings.size(), characters.size()));
  for (std::size_t k = 0; k < std::max(readings.size(), characters.size()); ++k) {
    CutLinePair(k < readings.size() ? readings[k] : std::u16string_view(),
                k < characters.size() ? characters[k] : std::u16string_view(), width,
                [&](std::u16string_view r, std::u16string_view t) {
                  lines.push_back(r);
                  lines.push_back(t);
                });
  }
  std::size_t size = 2 * (lines.size() - 1);
  for (const std::u16string_view line : lines) size += line.size();
  OutputBuffer out(size);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) {
      out.AddUnit(u'\r');
      out.AddUnit(u'\n');
    }
    out.Add(lines[i]);
  }
  return out.Take();
}

}  // namespace tolvi
