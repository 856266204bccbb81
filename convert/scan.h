// Forward maximum matching over a guarded text.
//
// At each position the longest dictionary word that starts there wins (four
// characters, then three, then two); otherwise the single character. Only
// the words filed under the character at the position are tried, the first
// matching entry of a list wins, and a match is never undone.
//
// The text is read in place. REQUIRES: at least three code units after the
// last position are readable (the two U+0000 guard units that every
// converter appends, and the string's terminating zero), so that a key of
// four units can be loaded at any position.

#ifndef TOLVI_CONVERT_SCAN_H_
#define TOLVI_CONVERT_SCAN_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "dictionary/char_table.h"

namespace tolvi {

// One piece of the text found by ScanWords.
struct Segment {
  std::size_t Start;         // position of its first code unit
  std::size_t Length;        // 4, 3, 2 or 1 code units
  const CharRecord* Record;  // record of the code unit at Start
  // The matched word's syllables (Length of them), or nullptr for a single
  // character, whose reading is Record->Reading. Points into the table.
  const TextRef* Syllables;
};

namespace scan_internal {

// The key of N units at `at`, in the layout of WordKey<N>. A three-unit key
// has a zero fourth unit whatever the text holds there.
template <int N>
inline WordKey<N> LoadKey(const char16_t* at) {
  if constexpr (N == 2) {
    std::uint32_t key;
    std::memcpy(&key, at, 4);
    return key;
  } else {
    std::uint64_t key;
    std::memcpy(&key, at, 8);
    if constexpr (N == 3) key &= 0x0000FFFFFFFFFFFFull;
    return key;
  }
}

}  // namespace scan_internal

// The longest word at `at`, where `left` >= 2 units remain and words are
// filed under *at: its length (4, 3 or 2) and its entry in the store of
// that length, or length 1 when none matches. A word of n characters
// matches only when n <= left, even where a word record holds U+0000 units.
//
// The table's indexes stand for walking the lists: the two-unit index says
// at once whether any word at all starts with the next two units, which is
// the answer at most positions; only then are the longer keys looked up.
// Each index gives the first matching entry of its list.
struct Match {
  std::size_t length;
  std::uint32_t entry;
};
inline Match MatchAt(const CharTable& table, const char16_t* at, std::size_t left) {
  const std::uint32_t info = table.PairInfo(scan_internal::LoadKey<2>(at));
  if (info == 0) return Match{1, 0};
  if ((info & CharTable::kStartsQuadWord) != 0 && left >= 4) {
    if (const std::uint32_t found = table.FindLonger<4>(scan_internal::LoadKey<4>(at))) {
      return Match{4, found - 1};
    }
  }
  if ((info & CharTable::kStartsTriWord) != 0 && left >= 3) {
    if (const std::uint32_t found = table.FindLonger<3>(scan_internal::LoadKey<3>(at))) {
      return Match{3, found - 1};
    }
  }
  if (const std::uint32_t found = info & CharTable::kBiIndexMask) return Match{2, found - 1};
  return Match{1, 0};
}

// Calls `visit(const Segment&)` for each piece of text[0, length), in text
// order; the pieces tile the text exactly.
template <class Visit>
void ScanWords(const CharTable& table, const char16_t* text, std::size_t length, Visit&& visit) {
  std::size_t j = 0;
  while (j < length) {
    const CharRecord& record = table[text[j]];
    const std::size_t left = length - j;
    if (left >= 2 && (record.Bi.Count | record.Tri.Count | record.Quad.Count) != 0) {
      const Match match = MatchAt(table, text + j, left);
      const TextRef* syllables = nullptr;
      switch (match.length) {
        case 4:
          syllables = table.Store<4>().Words[match.entry].Syllables.data();
          break;
        case 3:
          syllables = table.Store<3>().Words[match.entry].Syllables.data();
          break;
        case 2:
          syllables = table.Store<2>().Words[match.entry].Syllables.data();
          break;
        default:
          break;
      }
      if (syllables != nullptr) {
        visit(Segment{j, match.length, &record, syllables});
        j += match.length;
        continue;
      }
    }
    visit(Segment{j, 1, &record, nullptr});
    j += 1;
  }
}

// One piece of the text over a table whose outputs are composed
// (outputs.h): what ScanComposedPieces hands its visitor.
struct ComposedPiece {
  // The piece's output record: a UnitOutput for a unit alone (Length 1),
  // else the WordOutput of the word's entry in the store of its length
  // (in the annotated layout the reading-line one, which the
  // character-line one follows).
  const void* Output;
  std::uint32_t Entry;   // the word's entry, for Length > 1
  std::uint32_t Length;  // 4, 3, 2 or 1 code units
};

namespace scan_internal {

// Positions looked up at once before they are walked: their pieces fit in
// the first-level cache beside the text.
constexpr std::size_t kBlock = 256;

// The positions of a block that the two-unit filter lets through, with
// their pairs (LoadKey<2>) and the pairs' hashes, in text order. Each array
// has room for kFilterSlack entries past a block's worth: the passes may
// write (and read back) that many entries past the last one they list.
inline constexpr std::size_t kFilterSlack = 8;
struct Listed {
  std::uint16_t positions[kBlock + kFilterSlack];
  std::uint32_t pairs[kBlock + kFilterSlack];
  std::uint64_t hashes[kBlock + kFilterSlack];
};

// The positions of a block where a longer word may begin (the two-unit
// index marks their pair with kStartsTriWord or kStartsQuadWord), with the
// index's answer for the pair; room as in Listed.
struct Longer {
  std::uint16_t positions[kBlock + kFilterSlack];
  std::uint32_t infos[kBlock + kFilterSlack];
};

// The first pass over a block: each of the `count` positions of `at` as a
// unit alone into pieces[0, count), and the positions whose pair the
// two-unit filter lets through into `listed` from entry `first` on;
// returns how many it lists. Every position is tested without a branch.
// REQUIRES: at[count] readable.
inline std::size_t FilterBlock(const CharTable& table, const char16_t* at, std::size_t count,
                               ComposedPiece* pieces, Listed& listed, std::size_t first = 0) {
  const PreparedOutputs& outputs = table.Outputs;
  std::size_t entry = first;
  for (std::size_t k = 0; k < count; ++k) {
    pieces[k] = ComposedPiece{outputs.UnitRecord(at[k]), 0, 1};
    const std::uint32_t pair = LoadKey<2>(at + k);
    const std::uint64_t hash = CharTable::PairHash(pair);
    listed.positions[entry] = static_cast<std::uint16_t>(k);
    listed.pairs[entry] = pair;
    listed.hashes[entry] = hash;
    entry += static_cast<std::size_t>(table.PairMayStartOfHash(hash));
  }
  return entry - first;
}

// The second pass: the `count` listed entries looked up in the two-unit
// index, their pieces made the pair's word where there is one, and the
// positions where a longer word may begin into `longer`; returns how many
// of those. No branch depends on a lookup, except where the index needs
// more than KeyIndex::kNearSlots probes.
inline std::size_t PairPass(const CharTable& table, const Listed& listed, std::size_t count,
                            ComposedPiece* pieces, Longer& longer) {
  const PreparedOutputs& outputs = table.Outputs;
  std::size_t entry = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t k = listed.positions[i];
    const std::uint32_t info = table.PairInfoUnbranched(listed.pairs[i], listed.hashes[i]);
    const std::uint32_t pair = info & CharTable::kBiIndexMask;
    // The word's record or the unit's, chosen by masks (entry 0 stands in
    // for a unit's, so that the address is always within the store).
    const std::uint32_t word_mask = 0u - static_cast<std::uint32_t>(pair != 0);
    const std::uintptr_t is_word = 0 - static_cast<std::uintptr_t>(pair != 0);
    pieces[k].Output = reinterpret_cast<const void*>(
        (reinterpret_cast<std::uintptr_t>(outputs.WordRecord(2, (pair - 1) & word_mask)) &
         is_word) |
        (reinterpret_cast<std::uintptr_t>(pieces[k].Output) & ~is_word));
    pieces[k].Entry = pair - 1;
    pieces[k].Length = 1 + static_cast<std::uint32_t>(pair != 0);
    // The annotated layout's walk moves two records a piece, which the
    // walk would otherwise wait for: they are fetched now, the block's
    // other passes still to come.
    if (outputs.stride_shift != 0) CharTable::Prefetch(pieces[k].Output);
    longer.positions[entry] = static_cast<std::uint16_t>(k);
    longer.infos[entry] = info;
    entry += static_cast<std::size_t>(info > CharTable::kBiIndexMask);
  }
  return entry;
}

// Which of the pieces of a block begin a word, as bits of 64 positions
// each (pieces[64 * w + b] is bit b of words[w]), and which of those words
// are longer than two units: what PieceStarts reads. Bits past `count`
// are left out.
struct WordBits {
  std::uint64_t words[kBlock / 64];
  std::uint64_t longer[kBlock / 64];
};
inline void FindWordBits(const ComposedPiece* pieces, std::size_t count, WordBits& bits) {
  for (std::size_t w = 0; w < (count + 63) / 64; ++w) {
    const std::size_t here = count - 64 * w < 64 ? count - 64 * w : 64;
    std::uint64_t words = 0;
    std::uint64_t longer = 0;
    for (std::size_t b = 0; b < here; ++b) {
      const std::uint32_t length = pieces[64 * w + b].Length;
      words |= static_cast<std::uint64_t>(length > 1) << b;
      longer |= static_cast<std::uint64_t>(length > 2) << b;
    }
    bits.words[w] = words;
    bits.longer[w] = longer;
  }
}

// Not on Windows: GCC there may keep 64-byte vectors on a stack aligned to
// 16 bytes only.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(_WIN32)
#define TOLVI_SCAN_WIDE 1
// FilterBlock and PairPass eight entries at a time with AVX-512
// (scan_wide.cpp), and whether this processor has it. Each gives the same
// entries and pieces as its plain pass.
extern const bool kWideScan;
std::size_t FilterBlockWide(const CharTable& table, const char16_t* at, std::size_t count,
                            ComposedPiece* pieces, Listed& listed);
std::size_t PairPassWide(const CharTable& table, const Listed& listed, std::size_t count,
                         ComposedPiece* pieces, Longer& longer);
void FindWordBitsWide(const ComposedPiece* pieces, std::size_t count, WordBits& bits);
#endif

// The two passes as the processor runs them best.
inline std::size_t RunFilterPass(const CharTable& table, const char16_t* at, std::size_t count,
                                 ComposedPiece* pieces, Listed& listed) {
#if defined(TOLVI_SCAN_WIDE)
  if (kWideScan) return FilterBlockWide(table, at, count, pieces, listed);
#endif
  return FilterBlock(table, at, count, pieces, listed);
}
inline std::size_t RunPairPass(const CharTable& table, const Listed& listed, std::size_t count,
                               ComposedPiece* pieces, Longer& longer) {
#if defined(TOLVI_SCAN_WIDE)
  if (kWideScan) return PairPassWide(table, listed, count, pieces, longer);
#endif
  return PairPass(table, listed, count, pieces, longer);
}

inline void RunWordBits(const ComposedPiece* pieces, std::size_t count, WordBits& bits) {
#if defined(TOLVI_SCAN_WIDE)
  if (kWideScan) return FindWordBitsWide(pieces, count, bits);
#endif
  FindWordBits(pieces, count, bits);
}

// The piece that would begin at each of the `count` positions from `from`
// on, whether or not a word before it covers it, into pieces[0, count).
// REQUIRES: at least four units of the text from each of those positions
// on (so that no word is cut by the text's end).
//
// The positions do not depend on each other, and apart from the few
// positions that a three- or four-character word may begin at, no branch
// waits on a lookup: the processor keeps the lookups of many positions
// under way at once.
inline void FindPieces(const CharTable& table, const char16_t* text, std::size_t from,
                       std::size_t count, ComposedPiece* pieces) {
  const PreparedOutputs& outputs = table.Outputs;
  // Every position as a unit alone, and the few that the two-unit filter
  // lets through listed without a branch; those looked up in the two-unit
  // index, and the ones where a longer word begins with the same two units
  // listed again.
  Listed listed;
  const std::size_t count_listed = RunFilterPass(table, text + from, count, pieces, listed);
  // Each lookup pass is preceded by a pass that only starts its loads: a
  // lookup's own work is long enough that few of them would overlap, and
  // the indexes are larger than the processor's nearer caches.
  for (std::size_t i = 0; i < count_listed; ++i) table.PrefetchPairSlotOfHash(listed.hashes[i]);
  Longer longer;
  std::size_t count_longer = RunPairPass(table, listed, count_listed, pieces, longer);
  // Of those, the ones whose three- or four-unit key passes the filter of
  // longer keys.
  std::size_t count_filtered = 0;
  for (std::size_t i = 0; i < count_longer; ++i) {
    const char16_t* const at = text + from + longer.positions[i];
    const std::uint32_t info = longer.infos[i];
    const std::uint32_t may_match =
        (((info >> 30) & 1u) & static_cast<std::uint32_t>(table.LongerMayMatch(LoadKey<3>(at)))) |
        ((info >> 31) & static_cast<std::uint32_t>(table.LongerMayMatch(LoadKey<4>(at))));
    longer.positions[count_filtered] = longer.positions[i];
    longer.infos[count_filtered] = info;
    count_filtered += static_cast<std::size_t>(may_match);
  }
  count_longer = count_filtered;
  for (std::size_t i = 0; i < count_longer; ++i) {
    const char16_t* const at = text + from + longer.positions[i];
    table.PrefetchLongerSlots(LoadKey<3>(at), LoadKey<4>(at));
  }
  // Those looked up in the index of each length their info names; a four-
  // character word wins over a three-character one, either over the pair.
  for (std::size_t i = 0; i < count_longer; ++i) {
    const std::size_t k = longer.positions[i];
    const char16_t* const at = text + from + k;
    const std::uint32_t info = longer.infos[i];
    const std::uint32_t quad = table.FindLongerUnbranched<4>(LoadKey<4>(at), 0u - (info >> 31));
    const std::uint32_t tri =
        table.FindLongerUnbranched<3>(LoadKey<3>(at), 0u - ((info >> 30) & 1u));
    if ((quad | tri) == 0) continue;
    if (quad != 0) {
      pieces[k] = ComposedPiece{outputs.WordRecord(4, quad - 1), quad - 1, 4};
    } else {
      pieces[k] = ComposedPiece{outputs.WordRecord(3, tri - 1), tri - 1, 3};
    }
  }
}

// Where the pieces of a block begin. Walking from piece to piece is a
// chain (each start is the one before plus its length, read from memory)
// of several cycles a piece; here the starts are found 64 positions at a
// time with bit operations instead, and the walk then only takes the next
// set bit.
//
// Within 64 positions, as if every word were two units long: a position
// is a start unless the one before it is a start that begins a word. So in
// a run of word positions the starts alternate from the run's first
// position on, up to the position just past the run, and every other
// position is a start. Adding each run's first bit to the run's bits
// carries through the run, which tells the runs that begin at an even
// position from the others.
inline std::uint64_t StartsOfPairRuns(std::uint64_t words, std::uint64_t from) {
  constexpr std::uint64_t kEven = 0x5555555555555555ull;
  const std::uint64_t runs = words & from;
  const std::uint64_t firsts = runs & ~(runs << 1);
  const std::uint64_t even_runs = runs & ~(runs + (firsts & kEven));
  const std::uint64_t odd_runs = runs & ~even_runs;
  return (from & ~runs & ~(runs << 1)) | ((even_runs | (even_runs << 1)) & kEven) |
         ((odd_runs | (odd_runs << 1)) & ~kEven);
}

// The starts among pieces[0, count) (0 < count <= kBlock) of the walk that
// begins at position 0, as bits of starts[0, (count + 63) / 64); returns
// the position where the walk leaves the block (count, or a little past it
// when the last piece runs over the block's end). A start that begins a
// word longer than two units moves the starts after it, which are found
// again from where that word ends: such words are few.
inline std::size_t PieceStarts(const ComposedPiece* pieces, std::size_t count, const WordBits& bits,
                               std::uint64_t* starts) {
  std::size_t at = 0;  // the next start, as far as the walk has come
  for (std::size_t w = 0; w < (count + 63) / 64; ++w) {
    const std::size_t base = 64 * w;
    const std::size_t here = count - base < 64 ? count - base : 64;
    const std::uint64_t inside = here == 64 ? ~0ull : (1ull << here) - 1;
    std::uint64_t found = 0;
    while (at < base + here) {
      const std::uint64_t runs = StartsOfPairRuns(bits.words[w], ~0ull << (at - base)) & inside;
      const std::uint64_t longer = runs & bits.longer[w];
      const int last = longer == 0 ? 63 - __builtin_clzll(runs) : __builtin_ctzll(longer);
      found |= runs & (~0ull >> (63 - last));
      at = base + static_cast<std::size_t>(last) +
           pieces[base + static_cast<std::size_t>(last)].Length;
    }
    starts[w] = found;
  }
  return at;
}

}  // namespace scan_internal

// How ScanComposedPieces goes from one piece of a block to the next.
enum class PieceWalk {
  // Each piece's position plus its length: a chain through a load, a few
  // cycles a piece, during which the visitor's own work overlaps. The
  // annotated layout's writer, whose work for a piece is the longer, runs
  // faster this way (by 4 to 5 % on the corpus, as measured).
  kByLength,
  // The starts found first, 64 positions at a time (PieceStarts), then
  // visited bit by bit: no chain from piece to piece, which is what bounds
  // a writer that moves one record a piece (about 5 % faster there).
  kByStarts,
};

// The pieces of text[0, length) over a table whose outputs are composed:
// `visit(const ComposedPiece&)` for each, in text order. The same pieces
// as ScanWords finds, walked as `kWalk` says.
//
// Blocks of positions are looked up first, every position of a block
// whether a word covers it or not, and then walked from piece to piece:
// the walk only reads answers already there.
//
// `before_block(count)` is called before each run of at most `count` pieces
// is visited, so that a writer can make room once for all of them.
//
// Always inlined into the writer: the state its visitor keeps (where each
// line is written, what is pending) then stays in registers through the
// walk instead of being read and written back for every piece.
template <PieceWalk kWalk = PieceWalk::kByLength, class Visit, class BeforeBlock>
[[gnu::always_inline]] inline void ScanComposedPieces(const CharTable& table, const char16_t* text,
                                                      std::size_t length, Visit&& visit,
                                                      BeforeBlock&& before_block) {
  using scan_internal::kBlock;
  ComposedPiece pieces[kBlock];
  // Positions with at least four units from them on; the last three are
  // matched one by one, where a word may not fit.
  const std::size_t blocks_end = length > 3 ? length - 3 : 0;
  std::size_t j = 0;
  while (j < blocks_end) {
    const std::size_t first = j;
    const std::size_t count = blocks_end - j < kBlock ? blocks_end - j : kBlock;
    scan_internal::FindPieces(table, text, first, count, pieces);
    before_block(count);
    if constexpr (kWalk == PieceWalk::kByStarts) {
      scan_internal::WordBits bits;
      scan_internal::RunWordBits(pieces, count, bits);
      std::uint64_t starts[kBlock / 64];
      j = first + scan_internal::PieceStarts(pieces, count, bits, starts);
      for (std::size_t w = 0; w < (count + 63) / 64; ++w) {
        for (std::uint64_t left = starts[w]; left != 0; left &= left - 1) {
          visit(pieces[64 * w + static_cast<std::size_t>(__builtin_ctzll(left))]);
        }
      }
    } else {
      const std::size_t stop = first + count;
      while (j < stop) {
        const ComposedPiece& piece = pieces[j - first];
        visit(piece);
        j += piece.Length;
      }
    }
  }
  const PreparedOutputs& outputs = table.Outputs;
  if (j < length) before_block(length - j);
  while (j < length) {
    const std::size_t left = length - j;
    const UnitOutput& output = *outputs.UnitRecord(text[j]);
    if (left >= 2 && (output.flags & UnitOutput::kStartsWords) != 0) {
      const Match match = MatchAt(table, text + j, left);
      if (match.length > 1) {
        visit(ComposedPiece{outputs.WordRecord(match.length, match.entry), match.entry,
                            static_cast<std::uint32_t>(match.length)});
        j += match.length;
        continue;
      }
    }
    visit(ComposedPiece{&output, 0, 1});
    j += 1;
  }
}

// The preparation every converter makes: appends the two U+0000 guard units
// to `Text` and returns the length the text had before.
inline std::size_t AppendGuardUnits(std::u16string& Text) {
  const std::size_t length = Text.size();
  Text.append(2, u'\0');
  return length;
}

}  // namespace tolvi

#endif  // TOLVI_CONVERT_SCAN_H_
