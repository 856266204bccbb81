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

// The same pieces over a table whose outputs are composed (outputs.h):
// `unit(const UnitOutput&)` for a unit alone, `word(length, entry)` for a
// word (its entry in the store of that length), in text order. Only the 16-byte output records are read for units
// that begin no word.
template <class OnUnit, class OnWord>
void ScanComposed(const CharTable& table, const char16_t* text, std::size_t length, OnUnit&& unit,
                  OnWord&& word) {
  const UnitOutput* const outputs = table.Outputs.units.get();
  // The loads of each position (its output record, the filter bit and the
  // first index slot of its two-unit key) are started this many positions
  // ahead: they do not depend on where the matches before them end, so
  // several are under way at once instead of one after the other.
  constexpr std::size_t kAhead = 16;
  std::size_t ahead = 0;
  std::size_t j = 0;
  while (j < length) {
    for (const std::size_t stop = j + kAhead < length ? j + kAhead : length; ahead < stop;
         ++ahead) {
      CharTable::Prefetch(outputs + text[ahead]);
      table.PrefetchPair(scan_internal::LoadKey<2>(text + ahead));
    }
    const UnitOutput& output = outputs[text[j]];
    const std::size_t left = length - j;
    if (left >= 2 && (output.flags & UnitOutput::kStartsWords) != 0) {
      const Match match = MatchAt(table, text + j, left);
      if (match.length > 1) {
        word(match.length, match.entry);
        j += match.length;
        continue;
      }
    }
    unit(output);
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
