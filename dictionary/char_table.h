// The character table: one record per UTF-16 code unit, holding the unit's
// own reading and the dictionary words that begin with it.
//
// Layout and cost. `records_` is a flat array of 65,536 `CharRecord`s
// addressed directly by code unit (about 56 bytes each, 3.7 MB in all). The
// words do not hang off the records as separate lists: all two-character
// words live in one flat store, all three-character words in another and all
// four-character words in a third. A record names its words by a range
// (`First`, `Count`) in the store of each length, so one record's words are
// contiguous and in file order. Each store keeps the words' characters
// (`WordChars`) in an array of their own, apart from the syllables, so the
// matcher walks packed 4- or 8-byte keys instead of striding over strings.
// A store may also hold dead entries (a later dictionary line for the same
// first character replaces an earlier one); no range refers to them.
//
// Ownership: the table owns every string in it. The matcher and converters
// only read it and may keep pointers to its strings for the length of one
// conversion; only the style preparation writes it.
//
// Threads: not synchronised; the owning `Pinyin` instance serialises use.

#ifndef TOLVI_DICTIONARY_CHAR_TABLE_H_
#define TOLVI_DICTIONARY_CHAR_TABLE_H_

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace tolvi {

// The words of one length that begin with one character: entries First to
// First + Count - 1 of that length's store, in file order.
struct WordList {
  std::int32_t Count = 0;
  std::uint32_t First = 0;
};

struct CharRecord {
  // The character's own reading; "  " (two spaces) when the dictionary
  // gives none. Rewritten by every style preparation.
  std::u16string Reading;
  WordList Bi;    // two-character words
  WordList Tri;   // three-character words
  WordList Quad;  // four-character words
};

// One dictionary word of N characters: Syllables[i] is the reading of its
// character i within the word (Syllable1 is Syllables[0]).
template <int N>
struct WordRecord {
  std::array<std::u16string, static_cast<std::size_t>(N)> Syllables;
};
using BiWord = WordRecord<2>;
using TriWord = WordRecord<3>;
using QuadWord = WordRecord<4>;

// WordChars of a word in the text's own layout: the first code unit in the
// low 16 bits. Two-character words use 32 bits; three- and four-character
// words 64 bits (a three-character word's fourth unit is U+0000).
template <int N>
using WordKey = std::conditional_t<N == 2, std::uint32_t, std::uint64_t>;

// Finds the first entry (lowest index) of a word list whose key equals a
// given key. Built once after loading; keys never change afterwards.
class FirstMatchIndex {
 public:
  void Clear();
  // Adds `key` -> `index` unless the key is already present.
  void InsertIfAbsent(std::uint64_t key, std::uint32_t index);
  void Reserve(std::size_t count);
  // Returns the stored index, or kNone.
  std::uint32_t Find(std::uint64_t key) const {
    if (slots_.empty()) return kNone;
    std::size_t i = Hash(key) & mask_;
    for (;;) {
      const Slot& slot = slots_[i];
      if (slot.index == kNone) return kNone;
      if (slot.key == key) return slot.index;
      i = (i + 1) & mask_;
    }
  }

  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

 private:
  struct Slot {
    std::uint64_t key;
    std::uint32_t index;
  };
  static std::size_t Hash(std::uint64_t key) {
    key ^= key >> 29;
    key *= 0xBF58476D1CE4E5B9ull;
    key ^= key >> 32;
    return static_cast<std::size_t>(key);
  }
  void Grow();

  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
  std::size_t used_ = 0;
};

template <int N>
struct WordStore {
  std::vector<WordKey<N>> WordChars;  // parallel to Words
  std::vector<WordRecord<N>> Words;
  // Lists at most this long are searched by walking their keys; longer ones
  // through `index`, which gives exactly the same (first) entry.
  static constexpr std::int32_t kWalkLimit = 8;
  FirstMatchIndex index;
};

class CharTable {
 public:
  static constexpr std::size_t kSize = 65536;

  CharTable();

  // Records are addressed by the code unit's value; the signed view of the
  // dictionary format (U+8000..U+FFFF as -32,768..-1) maps onto the same
  // record through `Signed`.
  CharRecord& operator[](char16_t code) { return records_[code]; }
  const CharRecord& operator[](char16_t code) const { return records_[code]; }
  static char16_t FromSigned(std::int32_t signed_code) {
    return static_cast<char16_t>(static_cast<std::uint16_t>(signed_code));
  }
  static std::int32_t Signed(char16_t code) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(code));
  }

  template <int N>
  WordStore<N>& Store() {
    if constexpr (N == 2)
      return bi_;
    else if constexpr (N == 3)
      return tri_;
    else
      return quad_;
  }
  template <int N>
  const WordStore<N>& Store() const {
    return const_cast<CharTable*>(this)->Store<N>();
  }
  template <int N>
  static WordList& List(CharRecord& record) {
    if constexpr (N == 2)
      return record.Bi;
    else if constexpr (N == 3)
      return record.Tri;
    else
      return record.Quad;
  }
  template <int N>
  static const WordList& List(const CharRecord& record) {
    return List<N>(const_cast<CharRecord&>(record));
  }

  // Rebuilds the search indexes from the records' current lists. Called by
  // the loader once all word files are read.
  void BuildIndexes();

  // Codes whose Char.lib reading is exactly one code unit long, in file
  // order, once per such line, in the signed view.
  std::vector<std::int32_t> OneCharReadingCodes;

 private:
  template <int N>
  void BuildIndex();

  std::unique_ptr<CharRecord[]> records_;
  WordStore<2> bi_;
  WordStore<3> tri_;
  WordStore<4> quad_;
};

}  // namespace tolvi

#endif  // TOLVI_DICTIONARY_CHAR_TABLE_H_
