// The block scan's first two passes eight entries at a time, for x86-64
// processors with AVX-512. Compiled for that instruction set function by
// function and chosen at run time, so the library still runs on any x86-64.

#include "convert/scan.h"

#if defined(TOLVI_SCAN_WIDE)

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

// GCC 12 takes the intrinsics' undefined start values for uninitialised
// reads.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#define TOLVI_WIDE_TARGET __attribute__((target("avx512f,avx512dq,avx512bw,avx512vl")))

namespace tolvi::scan_internal {

namespace {

bool HasWideScan() {
  __builtin_cpu_init();  // may run before the constructors that set it up
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
         __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");
}

// Eight 64-bit words, each loaded from its own address: as fast as a gather
// instruction or faster, as measured.
TOLVI_WIDE_TARGET inline __m512i LoadEight(const unsigned char* base,
                                           const std::uint64_t* offsets) {
  std::uint64_t words[8];
  for (int i = 0; i < 8; ++i) std::memcpy(&words[i], base + offsets[i], sizeof words[i]);
  return _mm512_set_epi64(static_cast<long long>(words[7]), static_cast<long long>(words[6]),
                          static_cast<long long>(words[5]), static_cast<long long>(words[4]),
                          static_cast<long long>(words[3]), static_cast<long long>(words[2]),
                          static_cast<long long>(words[1]), static_cast<long long>(words[0]));
}

// The pieces' two 8-byte halves for four lanes each: the record's address,
// then {Entry, Length}.
TOLVI_WIDE_TARGET inline __m512i FirstFourPieces(__m512i records, __m512i tails) {
  return _mm512_permutex2var_epi64(records, _mm512_set_epi64(11, 3, 10, 2, 9, 1, 8, 0), tails);
}
TOLVI_WIDE_TARGET inline __m512i LastFourPieces(__m512i records, __m512i tails) {
  return _mm512_permutex2var_epi64(records, _mm512_set_epi64(15, 7, 14, 6, 13, 5, 12, 4), tails);
}

// A unit's and a word's composed records are alike: 2^kRecordShift bytes,
// times the records per unit or entry (PreparedOutputs::stride_shift).
constexpr int kRecordShift = 5;
static_assert(sizeof(UnitOutput) == 1u << kRecordShift && sizeof(WordOutput) == 1u << kRecordShift);

}  // namespace

// Before it is set, at start-up, this reads false, and the plain passes run.
const bool kWideScan = HasWideScan();

// Each step takes eight positions: their pairs made from two loads of eight
// units, hashed as KeyIndex hashes (the multiply is AVX-512DQ's), the
// filter words loaded and their bits tested; the passing positions, pairs
// and hashes packed to the front (eight entries are stored, only the
// passing ones counted: hence kFilterSlack); the eight pieces written four
// to a store.
TOLVI_WIDE_TARGET std::size_t FilterBlockWide(const CharTable& table, const char16_t* at,
                                              std::size_t count, ComposedPiece* pieces,
                                              Listed& listed) {
  static_assert(sizeof(ComposedPiece) == 16);
  static_assert(kFilterSlack >= 8);
  const auto* const filter = reinterpret_cast<const unsigned char*>(table.PairFilterWords());
  const __m512i multiplier = _mm512_set1_epi64(static_cast<long long>(0x9E3779B97F4A7C15ull));
  const __m512i bit_in_word = _mm512_set1_epi64(63);
  const __m512i one = _mm512_set1_epi64(1);
  const __m512i units = _mm512_set1_epi64(
      static_cast<long long>(reinterpret_cast<std::uintptr_t>(table.Outputs.units.get())));
  const __m128i record_shift = _mm_cvtsi32_si128(kRecordShift + table.Outputs.stride_shift);
  const __m512i unit_tails = _mm512_set1_epi64(static_cast<long long>(std::uint64_t{1} << 32));
  __m512i positions = _mm512_set_epi64(7, 6, 5, 4, 3, 2, 1, 0);
  const __m512i step = _mm512_set1_epi64(8);
  std::size_t count_listed = 0;
  std::size_t k = 0;
  for (; k + 8 <= count; k += 8) {
    const __m512i first =
        _mm512_cvtepu16_epi64(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + k)));
    const __m512i second =
        _mm512_cvtepu16_epi64(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + k + 1)));
    const __m512i pair = _mm512_or_si512(first, _mm512_slli_epi64(second, 16));
    __m512i hash = _mm512_xor_si512(pair, _mm512_srli_epi64(pair, 31));
    hash = _mm512_mullo_epi64(hash, multiplier);
    hash = _mm512_xor_si512(hash, _mm512_srli_epi64(hash, 29));
    const __m512i bit = _mm512_srli_epi64(hash, 64 - CharTable::kFilterBits);
    alignas(64) std::uint64_t word_offsets[8];
    _mm512_store_si512(word_offsets, _mm512_slli_epi64(_mm512_srli_epi64(bit, 6), 3));
    const __m512i words = LoadEight(filter, word_offsets);
    const __mmask8 passes =
        _mm512_test_epi64_mask(_mm512_srlv_epi64(words, _mm512_and_si512(bit, bit_in_word)), one);
    _mm512_storeu_si512(listed.hashes + count_listed, _mm512_maskz_compress_epi64(passes, hash));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(listed.pairs + count_listed),
                        _mm512_cvtepi64_epi32(_mm512_maskz_compress_epi64(passes, pair)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(listed.positions + count_listed),
                     _mm512_cvtepi64_epi16(_mm512_maskz_compress_epi64(passes, positions)));
    count_listed += static_cast<std::size_t>(__builtin_popcount(passes));
    positions = _mm512_add_epi64(positions, step);
    const __m512i records = _mm512_add_epi64(units, _mm512_sll_epi64(first, record_shift));
    _mm512_storeu_si512(pieces + k, FirstFourPieces(records, unit_tails));
    _mm512_storeu_si512(pieces + k + 4, LastFourPieces(records, unit_tails));
  }
  // The last positions of a short block one at a time.
  const std::size_t wide_listed = count_listed;
  count_listed += FilterBlock(table, at + k, count - k, pieces + k, listed, wide_listed);
  for (std::size_t i = wide_listed; i < count_listed; ++i) {
    listed.positions[i] = static_cast<std::uint16_t>(listed.positions[i] + k);
  }
  return count_listed;
}

// Each step looks up eight listed pairs as KeyIndex::FindNear does: the
// first slots of each loaded, the keys compared and the answer put together
// from masks; the rare entries whose search goes on past those then take
// the index's own Find. The eight pieces are made in vector lanes (the
// pair's word record, or the unit's record as the filter pass left it) and
// written one by one to their positions, their records fetched ahead for
// the annotated layout as PairPass does; the entries where a longer word
// may begin are packed into `longer`.
TOLVI_WIDE_TARGET std::size_t PairPassWide(const CharTable& table, const Listed& listed,
                                           std::size_t count, ComposedPiece* pieces,
                                           Longer& longer) {
  static_assert(KeyIndex<std::uint32_t>::kSlotBytes == 8);
  const KeyIndex<std::uint32_t>& index = table.PairIndex();
  const unsigned char* const slots = index.SlotBytes();
  const __m512i slot_mask = _mm512_set1_epi64(static_cast<long long>(index.SlotMask()));
  const __m512i low_half = _mm512_set1_epi64(0xFFFFFFFFll);
  const __m512i zero = _mm512_setzero_si512();
  const __m512i one = _mm512_set1_epi64(1);
  const __m512i pair_mask = _mm512_set1_epi64(CharTable::kBiIndexMask);
  const unsigned shift = table.Outputs.stride_shift;
  const __m512i units = _mm512_set1_epi64(
      static_cast<long long>(reinterpret_cast<std::uintptr_t>(table.Outputs.units.get())));
  const __m512i pairs = _mm512_set1_epi64(
      static_cast<long long>(reinterpret_cast<std::uintptr_t>(table.Outputs.words[0].data())));
  const __m128i record_shift = _mm_cvtsi32_si128(kRecordShift + static_cast<int>(shift));
  std::size_t count_longer = 0;
  for (std::size_t i = 0; i < count; i += 8) {
    const __mmask8 lanes =
        count - i >= 8 ? __mmask8{0xFF} : static_cast<__mmask8>((1u << (count - i)) - 1);
    const __m512i hash = _mm512_maskz_loadu_epi64(lanes, listed.hashes + i);
    const __m512i key = _mm512_cvtepu32_epi64(_mm256_maskz_loadu_epi32(lanes, listed.pairs + i));
    const __m512i at = _mm512_cvtepu16_epi64(_mm_maskz_loadu_epi16(lanes, listed.positions + i));
    // The first kNearSlots slots of each search, a load of eight a slot.
    __m512i slot_number = _mm512_and_si512(hash, slot_mask);
    __m512i info = zero;
    __mmask8 open = 0xFF;  // no slot so far ended the lane's search
    for (std::size_t n = 0; n < KeyIndex<std::uint32_t>::kNearSlots; ++n) {
      alignas(64) std::uint64_t offsets[8];
      _mm512_store_si512(offsets, _mm512_slli_epi64(slot_number, 3));
      const __m512i slot = LoadEight(slots, offsets);
      const __m512i value = _mm512_srli_epi64(slot, 32);
      const __mmask8 here = _mm512_cmpeq_epi64_mask(_mm512_and_si512(slot, low_half), key);
      info = _mm512_or_si512(info, _mm512_maskz_mov_epi64(here, value));
      open = static_cast<__mmask8>(open & ~(here | _mm512_cmpeq_epi64_mask(value, zero)));
      slot_number = _mm512_and_si512(_mm512_add_epi64(slot_number, one), slot_mask);
    }
    const auto unsettled = static_cast<__mmask8>(open & lanes);
    if (unsettled != 0) [[unlikely]] {
      alignas(64) std::uint64_t infos[8];
      _mm512_store_si512(infos, info);
      for (unsigned lane = 0; lane < 8; ++lane) {
        if ((unsettled >> lane) & 1u) infos[lane] = index.Find(listed.pairs[i + lane]);
      }
      info = _mm512_load_si512(infos);
    }
    // The pieces: entry pair - 1 and length 2 for a word, the unit's record
    // with entry pair - 1 (all ones) and length 1 for none, as PairPass.
    const __m512i pair = _mm512_and_si512(info, pair_mask);
    const __mmask8 is_word = _mm512_test_epi64_mask(pair, pair);
    const __m512i entry = _mm512_and_si512(_mm512_sub_epi64(pair, one), low_half);
    const __m512i unit_records = _mm512_add_epi64(
        units, _mm512_sll_epi64(_mm512_and_si512(key, _mm512_set1_epi64(0xFFFF)), record_shift));
    const __m512i word_records = _mm512_add_epi64(pairs, _mm512_sll_epi64(entry, record_shift));
    const __m512i records = _mm512_mask_blend_epi64(is_word, unit_records, word_records);
    const __m512i tails = _mm512_or_si512(
        entry, _mm512_slli_epi64(_mm512_mask_add_epi64(one, is_word, one, one), 32));
    alignas(64) ComposedPiece made[8];
    _mm512_store_si512(made, FirstFourPieces(records, tails));
    _mm512_store_si512(made + 4, LastFourPieces(records, tails));
    const std::size_t lanes_used = count - i >= 8 ? 8 : count - i;
    for (std::size_t lane = 0; lane < lanes_used; ++lane) {
      std::memcpy(&pieces[listed.positions[i + lane]], &made[lane], sizeof made[lane]);
      if (shift != 0) CharTable::Prefetch(made[lane].Output);
    }
    // The entries where a longer word may begin.
    const auto starts_longer =
        static_cast<__mmask8>(_mm512_cmpgt_epu64_mask(info, pair_mask) & lanes);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(longer.positions + count_longer),
                     _mm512_cvtepi64_epi16(_mm512_maskz_compress_epi64(starts_longer, at)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(longer.infos + count_longer),
                        _mm512_cvtepi64_epi32(_mm512_maskz_compress_epi64(starts_longer, info)));
    count_longer += static_cast<std::size_t>(__builtin_popcount(starts_longer));
  }
  return count_longer;
}

// Sixteen pieces a step: their Length fields gathered from four loads into
// one vector and compared, as FindWordBits compares them one by one.
TOLVI_WIDE_TARGET void FindWordBitsWide(const ComposedPiece* pieces, std::size_t count,
                                        WordBits& bits) {
  static_assert(sizeof(ComposedPiece) == 16 && offsetof(ComposedPiece, Length) == 12);
  // Dword 3 of each piece: the first eight from two vectors into the low
  // lanes, the next eight into the high lanes.
  const __m512i low = _mm512_set_epi32(0, 0, 0, 0, 0, 0, 0, 0, 31, 27, 23, 19, 15, 11, 7, 3);
  const __m512i high = _mm512_set_epi32(31, 27, 23, 19, 15, 11, 7, 3, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m512i one = _mm512_set1_epi32(1);
  const __m512i two = _mm512_set1_epi32(2);
  const auto* in = reinterpret_cast<const unsigned char*>(pieces);
  for (std::size_t w = 0; w < (count + 63) / 64; ++w) {
    const std::size_t here = count - 64 * w < 64 ? count - 64 * w : 64;
    std::uint64_t words = 0;
    std::uint64_t longer = 0;
    for (std::size_t q = 0; q < here; q += 16) {
      const unsigned char* at = in + (64 * w + q) * sizeof(ComposedPiece);
      // Past the block's pieces the loads read nothing (masked), so that
      // no stale or unset piece is read.
      const std::size_t left = here - q;
      const auto lanes = [&](std::size_t group) -> __mmask16 {
        if (left >= 4 * (group + 1)) return 0xFFFF;
        if (left <= 4 * group) return 0;
        return static_cast<__mmask16>((1u << (4 * (left - 4 * group))) - 1);
      };
      const __m512i a = _mm512_maskz_loadu_epi32(lanes(0), at);
      const __m512i b = _mm512_maskz_loadu_epi32(lanes(1), at + 64);
      const __m512i c = _mm512_maskz_loadu_epi32(lanes(2), at + 128);
      const __m512i d = _mm512_maskz_loadu_epi32(lanes(3), at + 192);
      const __m512i lengths = _mm512_mask_blend_epi32(0xFF00, _mm512_permutex2var_epi32(a, low, b),
                                                      _mm512_permutex2var_epi32(c, high, d));
      words |= static_cast<std::uint64_t>(_mm512_cmpgt_epu32_mask(lengths, one)) << q;
      longer |= static_cast<std::uint64_t>(_mm512_cmpgt_epu32_mask(lengths, two)) << q;
    }
    bits.words[w] = words;
    bits.longer[w] = longer;
  }
}

}  // namespace tolvi::scan_internal

#endif  // TOLVI_SCAN_WIDE
