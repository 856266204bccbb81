#include "dictionary/char_table.h"

#include <algorithm>

namespace tolvi {

CharTable::CharTable() { records_.resize(kSize); }

CharTable::CharTable(const CharTable& other)
    : Outputs(other.Outputs),
      OneCharReadingCodes(other.OneCharReadingCodes),
      records_(other.records_),
      arena_(other.arena_),
      arena_used_(other.arena_used_),
      bi_(other.bi_),
      tri_(other.tri_),
      quad_(other.quad_),
      pairs_(other.pairs_),
      tri_index_(other.tri_index_),
      quad_index_(other.quad_index_),
      pair_filter_(other.pair_filter_),
      longer_filter_(other.longer_filter_),
      words_hold_line_breaks_(other.words_hold_line_breaks_) {}

void CharTable::Clear() {
  std::fill(records_.begin(), records_.end(), CharRecord{});
  // The units handed out so far go back to zero, as in a fresh arena.
  std::fill(arena_.begin(), arena_.begin() + static_cast<std::ptrdiff_t>(arena_used_), u'\0');
  arena_used_ = 0;
  bi_ = {};
  tri_ = {};
  quad_ = {};
  pairs_ = {};
  tri_index_ = {};
  quad_index_ = {};
  pair_filter_.clear();
  longer_filter_.clear();
  words_hold_line_breaks_ = false;
  Outputs = PreparedOutputs();
  OneCharReadingCodes.clear();
  backing_.reset();  // every array is owned again by now
}

// --- Texts -------------------------------------------------------------

void CharTable::MakeRoom(TextRef& text, std::uint32_t length) {
  // Moves the text to the arena's end with two spare units, so that the
  // same growth next time fits in place.
  const std::uint32_t offset = Allocate(length + 2);
  std::char_traits<char16_t>::copy(arena_.data() + offset, arena_.data() + text.offset,
                                   text.length);
  text.offset = offset;
  text.capacity = length + 2;
}

void CharTable::GrowArena(std::size_t units) {
  constexpr std::size_t kStep = 2048;  // units: one page of memory
  const std::size_t needed = arena_used_ + units + kTextPadding;
  if (needed > arena_.capacity()) arena_.reserve(2 * (arena_used_ + units) + kTextPadding);
  arena_.resize(std::min(arena_.capacity(), std::max(needed, arena_.size() + kStep)));
}

// --- Indexes -----------------------------------------------------------

template <class Key>
void KeyIndex<Key>::Reset(std::size_t expected) {
  std::size_t size = 16;
  while (size < 2 * expected) size *= 2;  // load factor at most one half
  slots_.assign(size, Slot{0, kNone});
  mask_ = size - 1;
  used_ = 0;
}

template <class Key>
void KeyIndex<Key>::Rehash(std::size_t size) {
  TableArray<Slot> old = std::move(slots_);
  slots_.assign(size, Slot{0, kNone});
  mask_ = size - 1;
  used_ = 0;
  for (const Slot& slot : old) {
    if (slot.value != kNone) InsertIfAbsent(slot.key, slot.value);
  }
}

template <class Key>
std::uint32_t& KeyIndex<Key>::InsertIfAbsent(Key key, std::uint32_t value) {
  if ((used_ + 1) * 2 > slots_.size()) Rehash(slots_.empty() ? 1024 : slots_.size() * 2);
  std::size_t i = Hash(key) & mask_;
  while (slots_[i].value != kNone) {
    if (slots_[i].key == key) return slots_[i].value;  // an earlier entry wins
    i = (i + 1) & mask_;
  }
  slots_[i] = Slot{key, value};
  ++used_;
  return slots_[i].value;
}

// Indexes the three- or four-character words of the list of `code`, first
// entry of a key winning, and marks their first two units in the pair
// index and their keys in the filter of longer keys.
template <int N>
void CharTable::IndexLonger(std::size_t code, KeyIndex<std::uint64_t>& index,
                            std::uint32_t prefix_flag) {
  const WordStore<N>& store = Store<N>();
  const std::size_t entries = store.WordChars.size();
  const WordList& list = List<N>(records_[code]);
  for (std::uint32_t i = list.First; i < list.First + static_cast<std::uint32_t>(list.Count); ++i) {
    // Lists lie in the store mostly in code order: the entry some places
    // further is most likely the next but some to insert.
    if (i + kIndexAhead < entries) {
      const std::uint64_t ahead = store.WordChars[i + kIndexAhead];
      Prefetch(index.FirstSlot(ahead));
      PrefetchPair(static_cast<std::uint32_t>(ahead));
    }
    // A key can only ever be built at a position holding its first unit,
    // so a word filed under another character can never match; leaving it
    // out keeps one index per length exact.
    const std::uint64_t key = store.WordChars[i];
    if ((key & 0xFFFFu) != code) continue;
    if (index.InsertIfAbsent(key, i + 1) == i + 1) MarkLonger(key);  // a key new to the index
    AddPair(static_cast<std::uint32_t>(key), prefix_flag);
  }
}

void CharTable::AddPair(std::uint32_t pair, std::uint32_t bits) {
  pairs_.InsertIfAbsent(pair, bits) |= bits;
  MarkPair(pair);
}

void CharTable::MarkPair(std::uint32_t pair) {
  const std::uint64_t bit = KeyIndex<std::uint32_t>::Hash(pair) >> (64 - kFilterBits);
  pair_filter_[bit >> 6] |= std::uint64_t{1} << (bit & 63);
}

namespace {

// Whether a CR or LF is among the first `units` units of any of the keys.
template <class Key>
bool HoldsLineBreak(const TableArray<Key>& keys, int units) {
  for (const Key key : keys) {
    for (int i = 0; i < units; ++i) {
      const auto unit = static_cast<char16_t>(key >> (16 * i));
      if (unit == u'\r' || unit == u'\n') return true;
    }
  }
  return false;
}

}  // namespace

void CharTable::BuildIndexes() {
  std::size_t counts[3] = {0, 0, 0};
  for (std::size_t code = 0; code < kSize; ++code) {
    counts[0] += static_cast<std::size_t>(records_[code].Bi.Count);
    counts[1] += static_cast<std::size_t>(records_[code].Tri.Count);
    counts[2] += static_cast<std::size_t>(records_[code].Quad.Count);
  }
  pairs_.Reset(counts[0] + counts[1] + counts[2]);
  tri_index_.Reset(counts[1]);
  quad_index_.Reset(counts[2]);
  pair_filter_.assign((std::size_t{1} << kFilterBits) / 64, 0);
  longer_filter_.assign((std::size_t{1} << kLongerFilterBits) / 64, 0);
  // One walk over the records, each record's two-character words before
  // its longer ones: the first entry of a key is the one kept, and a pair
  // entered as the prefix of a longer word only gains a flag. Every pair
  // entered for a record begins with its code, so this gives each pair what
  // all two-character words first and then all longer ones would.
  const std::size_t bi_entries = bi_.WordChars.size();
  for (std::size_t code = 0; code < kSize; ++code) {
    const WordList& list = records_[code].Bi;
    for (std::uint32_t i = list.First; i < list.First + static_cast<std::uint32_t>(list.Count);
         ++i) {
      if (i + kIndexAhead < bi_entries) PrefetchPair(bi_.WordChars[i + kIndexAhead]);
      const std::uint32_t key = bi_.WordChars[i];
      if ((key & 0xFFFFu) != code) continue;  // never matchable, see IndexLonger
      // An earlier entry's value stays; a new one marks the filter.
      if (pairs_.InsertIfAbsent(key, i + 1) == i + 1) MarkPair(key);
    }
    IndexLonger<3>(code, tri_index_, kStartsTriWord);
    IndexLonger<4>(code, quad_index_, kStartsQuadWord);
  }
  words_hold_line_breaks_ = HoldsLineBreak(bi_.WordChars, 2) ||
                            HoldsLineBreak(tri_.WordChars, 3) || HoldsLineBreak(quad_.WordChars, 4);
}

void CharTable::BuildLongerFilter() {
  longer_filter_.assign((std::size_t{1} << kLongerFilterBits) / 64, 0);
  for (const KeyIndex<std::uint64_t>* index : {&tri_index_, &quad_index_}) {
    index->ForEachKey([&](std::uint64_t key) { MarkLonger(key); });
  }
}

void CharTable::MarkLonger(std::uint64_t key) {
  const std::uint64_t bit = KeyIndex<std::uint64_t>::Hash(key) >> (64 - kLongerFilterBits);
  longer_filter_[bit >> 6] |= std::uint64_t{1} << (bit & 63);
}

template class KeyIndex<std::uint32_t>;
template class KeyIndex<std::uint64_t>;
template void CharTable::IndexLonger<3>(std::size_t, KeyIndex<std::uint64_t>&, std::uint32_t);
template void CharTable::IndexLonger<4>(std::size_t, KeyIndex<std::uint64_t>&, std::uint32_t);

}  // namespace tolvi
