#include "dictionary/char_table.h"

namespace tolvi {

CharTable::CharTable() : records_(std::make_unique<CharRecord[]>(kSize)) {}

void FirstMatchIndex::Clear() {
  slots_.clear();
  mask_ = 0;
  used_ = 0;
}

void FirstMatchIndex::Reserve(std::size_t count) {
  std::size_t size = 16;
  while (size < count * 2) size *= 2;  // load factor at most one half
  slots_.assign(size, Slot{0, kNone});
  mask_ = size - 1;
  used_ = 0;
}

void FirstMatchIndex::Grow() {
  std::vector<Slot> old = std::move(slots_);
  Reserve(old.size());  // doubles: Reserve allots twice the count
  for (const Slot& slot : old) {
    if (slot.index != kNone) InsertIfAbsent(slot.key, slot.index);
  }
}

void FirstMatchIndex::InsertIfAbsent(std::uint64_t key, std::uint32_t index) {
  if (slots_.empty() || (used_ + 1) * 2 > slots_.size()) Grow();
  std::size_t i = Hash(key) & mask_;
  while (slots_[i].index != kNone) {
    if (slots_[i].key == key) return;  // an earlier entry already wins
    i = (i + 1) & mask_;
  }
  slots_[i] = Slot{key, index};
  ++used_;
}

template <int N>
void CharTable::BuildIndex() {
  WordStore<N>& store = Store<N>();
  std::size_t indexed = 0;
  for (std::size_t code = 0; code < kSize; ++code) {
    const WordList& list = List<N>(records_[code]);
    if (list.Count > WordStore<N>::kWalkLimit) indexed += static_cast<std::size_t>(list.Count);
  }
  store.index.Clear();
  if (indexed == 0) return;
  store.index.Reserve(indexed);
  for (std::size_t code = 0; code < kSize; ++code) {
    const WordList& list = List<N>(records_[code]);
    if (list.Count <= WordStore<N>::kWalkLimit) continue;
    for (std::uint32_t i = list.First; i < list.First + static_cast<std::uint32_t>(list.Count);
         ++i) {
      // A key can only ever be built at a position holding its first unit,
      // so a word filed under another character can never match; leaving it
      // out keeps one index per store exact.
      const std::uint64_t key = store.WordChars[i];
      if ((key & 0xFFFFu) == code) store.index.InsertIfAbsent(key, i);
    }
  }
}

void CharTable::BuildIndexes() {
  BuildIndex<2>();
  BuildIndex<3>();
  BuildIndex<4>();
}

}  // namespace tolvi
