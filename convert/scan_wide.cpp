// The scan's filter pass eight positions at a time, for x86-64 processors
// with AVX-512. Compiled for that instruction set function by function and
// chosen at run time, so the library still runs on any x86-64.

#include "convert/scan.h"

#if defined(TOLVI_SCAN_WIDE_FILTER)

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

// GCC 12 takes the intrinsics' undefined start values for uninitialised
// reads.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace tolvi::scan_internal {

namespace {

bool HasWideFilter() {
  __builtin_cpu_init();  // may run before the constructors that set it up
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
         __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");
}

}  // namespace

// Before it is set, at start-up, this reads false, and FilterBlock runs.
const bool kWideFilter = HasWideFilter();

// Each step takes eight positions: their pairs made from two loads of eight
// units, hashed as KeyIndex hashes (the multiply is AVX-512DQ's), the
// filter words loaded one by one (a gather instruction measured slower) and
// their bits tested; the passing positions and hashes packed to the front
// of listed[] and hashes[] (eight entries are stored, only the passing ones
// counted: hence kFilterSlack); the eight pieces written as four pairs of
// 8-byte halves, the unit's record and {Entry 0, Length 1}.
__attribute__((target("avx512f,avx512dq,avx512bw,avx512vl"))) std::size_t FilterBlockWide(
    const CharTable& table, const char16_t* at, std::size_t count, ComposedPiece* pieces,
    std::uint16_t* listed, std::uint64_t* hashes) {
  static_assert(sizeof(ComposedPiece) == 16 && sizeof(UnitOutput) == 16);
  static_assert(kFilterSlack >= 8);
  const std::uint64_t* const filter = table.PairFilterWords();
  const __m512i multiplier = _mm512_set1_epi64(static_cast<long long>(0x9E3779B97F4A7C15ull));
  const __m512i bit_in_word = _mm512_set1_epi64(63);
  const __m512i one = _mm512_set1_epi64(1);
  const __m512i units = _mm512_set1_epi64(
      static_cast<long long>(reinterpret_cast<std::uintptr_t>(table.Outputs.units.get())));
  // A code unit's record is 16 bytes times its records per unit.
  const __m128i record_shift = _mm_cvtsi32_si128(4 + table.Outputs.stride_shift);
  const __m512i unit_tail = _mm512_set1_epi64(static_cast<long long>(std::uint64_t{1} << 32));
  const __m512i first_four = _mm512_set_epi64(8, 3, 8, 2, 8, 1, 8, 0);
  const __m512i last_four = _mm512_set_epi64(8, 7, 8, 6, 8, 5, 8, 4);
  __m512i positions = _mm512_set_epi64(7, 6, 5, 4, 3, 2, 1, 0);
  const __m512i step = _mm512_set1_epi64(8);
  std::size_t count_listed = 0;
  std::size_t k = 0;
  for (; k + 8 <= count; k += 8) {
    const __m512i first =
        _mm512_cvtepu16_epi64(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + k)));
    const __m512i second =
        _mm512_cvtepu16_epi64(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + k + 1)));
    __m512i hash = _mm512_or_si512(first, _mm512_slli_epi64(second, 16));
    hash = _mm512_xor_si512(hash, _mm512_srli_epi64(hash, 31));
    hash = _mm512_mullo_epi64(hash, multiplier);
    hash = _mm512_xor_si512(hash, _mm512_srli_epi64(hash, 29));
    const __m512i bit = _mm512_srli_epi64(hash, 64 - CharTable::kFilterBits);
    alignas(64) std::uint64_t index[8];
    _mm512_store_si512(index, _mm512_srli_epi64(bit, 6));
    const __m512i words = _mm512_set_epi64(
        static_cast<long long>(filter[index[7]]), static_cast<long long>(filter[index[6]]),
        static_cast<long long>(filter[index[5]]), static_cast<long long>(filter[index[4]]),
        static_cast<long long>(filter[index[3]]), static_cast<long long>(filter[index[2]]),
        static_cast<long long>(filter[index[1]]), static_cast<long long>(filter[index[0]]));
    const __mmask8 passes =
        _mm512_test_epi64_mask(_mm512_srlv_epi64(words, _mm512_and_si512(bit, bit_in_word)), one);
    _mm512_storeu_si512(hashes + count_listed, _mm512_maskz_compress_epi64(passes, hash));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(listed + count_listed),
                     _mm512_cvtepi64_epi16(_mm512_maskz_compress_epi64(passes, positions)));
    count_listed += static_cast<std::size_t>(__builtin_popcount(passes));
    positions = _mm512_add_epi64(positions, step);
    const __m512i records = _mm512_add_epi64(units, _mm512_sll_epi64(first, record_shift));
    _mm512_storeu_si512(pieces + k, _mm512_permutex2var_epi64(records, first_four, unit_tail));
    _mm512_storeu_si512(pieces + k + 4, _mm512_permutex2var_epi64(records, last_four, unit_tail));
  }
  // The last positions of a short block one at a time.
  const std::size_t wide_listed = count_listed;
  count_listed +=
      FilterBlock(table, at + k, count - k, pieces + k, listed + wide_listed, hashes + wide_listed);
  for (std::size_t i = wide_listed; i < count_listed; ++i) {
    listed[i] = static_cast<std::uint16_t>(listed[i] + k);
  }
  return count_listed;
}

}  // namespace tolvi::scan_internal

#endif  // TOLVI_SCAN_WIDE_FILTER
