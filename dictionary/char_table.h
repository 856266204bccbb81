// The character table: one record per UTF-16 code unit, holding the unit's
// own reading and the dictionary words that begin with it.
//
// Layout and cost.
// - Texts. Every reading and syllable lives in one arena of code units owned
//   by the table; a record or word holds a `TextRef` (offset, length and the
//   room it has in place, 12 bytes) instead of a string object. A text is
//   given two spare units when it is first stored, which covers everything a
//   style adds to a syllable (a dividing mark or hyphen and a space), so the
//   style passes edit texts in place; a text that outgrows its room moves to
//   the end of the arena with room to spare, so repeated preparations do not
//   grow the arena. About 2 MB for the shipped dictionary.
// - Records. `records_` is a flat array of 65,536 `CharRecord`s (36 bytes
//   each, 2.4 MB) addressed directly by code unit.
// - Words. All two-character words live in one flat store, all three- and
//   four-character words in two more. A record names its words by a range
//   (`First`, `Count`) in the store of each length, so one record's words are
//   contiguous and in file order. A store may also hold dead entries (a later
//   dictionary line for the same first character replaces an earlier one); no
//   range refers to them.
// - Search. Every word's characters (`WordChars`) are kept apart from its
//   syllables, and three indexes built after loading give, for a key, exactly
//   the first matching entry of the list it belongs to: one keyed by a
//   position's first two units (which also tells whether longer words start
//   with them, so most positions need one probe), one for three-character and
//   one for four-character keys. A bitmap over the two-unit keys turns most
//   misses away without touching the index.
//
// - Outputs. For a readings or inline pair the preparation also composes
//   what each piece writes (`Outputs`, outputs.h): a 32-byte record per code
//   unit (2 MB) and one per word entry, about 1.6 MB more.
//
// Ownership: the table owns every text in it, or views them in memory kept
// alive with it (TableArray: a table image read in place), copying an
// array before its first write. The matcher and converters only
// read it and may keep pointers into the arena for the length of one
// conversion; only the loader and the style preparation write it.
//
// Threads: not synchronised; the owning `Pinyin` instance serialises use.

#ifndef TOLVI_DICTIONARY_CHAR_TABLE_H_
#define TOLVI_DICTIONARY_CHAR_TABLE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace tolvi {

class TableImageParts;  // stores and restores a table's arrays (tools/image)

// A text in the table's arena: `length` units from `offset`, with room for
// `capacity` units in place.
struct TextRef {
  std::uint32_t offset = 0;
  std::uint32_t length = 0;
  std::uint32_t capacity = 0;
};

// The words of one length that begin with one character: entries First to
// First + Count - 1 of that length's store, in file order.
struct WordList {
  std::int32_t Count = 0;
  std::uint32_t First = 0;
};

// The reading of a character that the dictionary gives none: two spaces.
// No dictionary reading has this form, since a reading ends at its first
// space.
inline constexpr std::u16string_view kNoReading = u"  ";

struct CharRecord {
  // The character's own reading; kNoReading when the dictionary gives none.
  // Rewritten by every style preparation.
  TextRef Reading;
  WordList Bi;    // two-character words
  WordList Tri;   // three-character words
  WordList Quad;  // four-character words
};

// One dictionary word of N characters: Syllables[i] is the reading of its
// character i within the word (Syllable1 is Syllables[0]).
template <int N>
struct WordRecord {
  std::array<TextRef, static_cast<std::size_t>(N)> Syllables;
};
using BiWord = WordRecord<2>;
using TriWord = WordRecord<3>;
using QuadWord = WordRecord<4>;

// WordChars of a word in the text's own layout: the first code unit in the
// low 16 bits. Two-character words use 32 bits; three- and four-character
// words 64 bits (a three-character word's fourth unit is U+0000).
template <int N>
using WordKey = std::conditional_t<N == 2, std::uint32_t, std::uint64_t>;

// One of the table's flat arrays: either owned, or a view of memory that
// someone else keeps alive and unchanged for the table's lifetime (a mapped
// table image, tools/image). Reads go through one pointer and size either
// way. Every call that can write (the non-const accessors included) first
// gives a viewed array memory of its own holding the same elements, so
// viewed memory is never written and a writer of the table needs no care.
// A copy is always owned.
template <class T>
class TableArray {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  TableArray() = default;
  TableArray(const TableArray& other) : owned_(other.begin(), other.end()) { Sync(); }
  TableArray(TableArray&& other) noexcept { *this = std::move(other); }
  TableArray& operator=(const TableArray& other) {
    if (this != &other) {
      owned_.assign(other.begin(), other.end());
      Sync();
    }
    return *this;
  }
  TableArray& operator=(TableArray&& other) noexcept {
    if (this == &other) return *this;
    owned_ = std::move(other.owned_);
    data_ = other.data_;
    size_ = other.size_;
    viewed_ = other.viewed_;
    other.owned_.clear();
    other.Sync();
    return *this;
  }

  // Views `size` elements at `data`. REQUIRES: the memory outlives the
  // array (or its next write) and is not changed meanwhile.
  void View(const T* data, std::size_t size) {
    owned_ = std::vector<T>();
    data_ = const_cast<T*>(data);  // never written: see Own()
    size_ = size;
    viewed_ = true;
  }
  bool viewed() const { return viewed_; }
  // As the unique_ptr<T[]> some of these arrays once were: the first
  // element, and whether there is one.
  const T* get() const { return data_; }
  explicit operator bool() const { return size_ != 0; }

  const T* data() const { return data_; }
  std::size_t size() const { return size_; }
  std::size_t capacity() const { return viewed_ ? size_ : owned_.capacity(); }
  bool empty() const { return size_ == 0; }
  const T& operator[](std::size_t i) const { return data_[i]; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }

  T* data() { return Own(); }
  T& operator[](std::size_t i) { return Own()[i]; }
  T* begin() { return Own(); }
  T* end() { return Own() + size_; }
  void resize(std::size_t size) { Edit([&] { owned_.resize(size); }); }
  void assign(std::size_t size, const T& value) { Edit([&] { owned_.assign(size, value); }); }
  void reserve(std::size_t size) { Edit([&] { owned_.reserve(size); }); }
  void clear() { Edit([&] { owned_.clear(); }); }
  void push_back(const T& value) { Edit([&] { owned_.push_back(value); }); }
  T& emplace_back() {
    Edit([&] { owned_.emplace_back(); });
    return owned_.back();
  }

 private:
  // Called on every write, so kept small enough to be inlined: the copy of
  // a viewed array is a call of its own.
  T* Own() {
    if (viewed_) [[unlikely]] TakeOwnership();
    return data_;
  }
  void TakeOwnership() {
    owned_.assign(data_, data_ + size_);
    Sync();
  }
  template <class F>
  void Edit(F&& f) {
    Own();
    f();
    Sync();
  }
  void Sync() {
    data_ = owned_.data();
    size_ = owned_.size();
    viewed_ = false;
  }

  std::vector<T> owned_;
  T* data_ = nullptr;
  std::size_t size_ = 0;
  bool viewed_ = false;
};

// Open-addressing hash map from a key to a 32-bit value, built once after
// loading. Insertion keeps the first value given for a key. Slots are the
// key and the value side by side: 8 bytes for 32-bit keys, 16 for 64-bit.
template <class Key>
class KeyIndex {
 public:
  static constexpr std::uint32_t kNone = 0;  // never stored as a value

  // Empties the index and sizes it for about `expected` keys.
  void Reset(std::size_t expected);
  // REQUIRES: value != kNone. Returns the stored value for `key`, which is
  // `value` unless the key was present already.
  std::uint32_t& InsertIfAbsent(Key key, std::uint32_t value);
  // The stored value, or kNone.
  std::uint32_t Find(Key key) const {
    if (slots_.empty()) return kNone;
    std::size_t i = static_cast<std::size_t>(Hash(key) & mask_);
    for (;;) {
      const Slot& slot = slots_[i];
      if (slot.value == kNone || slot.key == key) return slot.value;
      i = (i + 1) & mask_;
    }
  }
  // The stored value for `key` when the first kNearSlots slots of its
  // search settle it (the key is in one of them, or an empty slot comes
  // first): no branch depends on the keys compared, so that a scan can look
  // up every position of a block without waiting for each answer. Sets
  // `settled` to false when the search goes on past those slots; the value
  // returned is then kNone and Find gives the answer.
  //
  // Four slots: at the indexes' load, two left about one search in twenty
  // of the two-unit index unsettled, and the branch to Find that those
  // take follows no pattern the processor can learn over a long text.
  // REQUIRES: the index has slots (Reset gives it at least 16).
  static constexpr std::size_t kNearSlots = 4;
  std::uint32_t FindNear(Key key, std::uint64_t hash, bool& settled) const {
    const std::size_t first = static_cast<std::size_t>(hash & mask_);
    // All-ones where a condition holds: the answer is put together from
    // masks, which compilers do not turn back into branches.
    // A key is stored once, and never past an empty slot of its search
    // (nothing is removed), so the slots that hold it need no order.
    std::uint32_t found = 0;
    std::uint32_t open = ~0u;  // no slot so far ended the search
    for (std::size_t n = 0; n < kNearSlots; ++n) {
      const Slot slot = slots_[(first + n) & mask_];
      const std::uint32_t here = 0u - static_cast<std::uint32_t>(slot.key == key);
      found |= slot.value & here;
      open &= ~(here | (0u - static_cast<std::uint32_t>(slot.value == kNone)));
    }
    settled = open == 0;
    return found;
  }
  // Calls f(key) for every key stored, in slot order.
  template <class F>
  void ForEachKey(F&& f) const {
    for (const Slot& slot : slots_) {
      if (slot.value != kNone) f(slot.key);
    }
  }
  // The slots as they lie in memory, each the key then its value, and the
  // mask that takes a hash to a slot's number: for a scan that probes many
  // keys at once as FindNear does. REQUIRES: the index has slots.
  static constexpr std::size_t kSlotBytes = sizeof(Key) == 4 ? 8 : 16;
  const unsigned char* SlotBytes() const {
    return reinterpret_cast<const unsigned char*>(slots_.begin());
  }
  std::size_t SlotMask() const { return mask_; }
  // Whether the slots view memory the index does not own (TableArray).
  bool viewed() const { return slots_.viewed(); }
  // Where the search for `key` begins, for a prefetch.
  const void* FirstSlot(Key key) const { return FirstSlotOfHash(Hash(key)); }
  const void* FirstSlotOfHash(std::uint64_t hash) const {
    return slots_.data() + static_cast<std::size_t>(hash & mask_);
  }
  static std::uint64_t Hash(std::uint64_t key) {
    key ^= key >> 31;
    key *= 0x9E3779B97F4A7C15ull;
    key ^= key >> 29;
    return key;
  }

 private:
  friend class TableImageParts;
  struct Slot {
    Key key;
    std::uint32_t value;
  };
  static_assert(sizeof(Slot) == kSlotBytes);
  void Rehash(std::size_t size);

  TableArray<Slot> slots_;
  std::size_t mask_ = 0;
  std::size_t used_ = 0;
};

// A composed output: up to kInlineUnits units held in the record itself; a
// longer text is in the table's output arena and `units` holds its
// OutputText. The record is aligned to its size, so that it lies within
// one cache line.
template <std::size_t K>
struct alignas(2 * K + 4) InlineOutput {
  static constexpr std::size_t kInlineUnits = K;
  static constexpr std::uint16_t kStartsWords = 1;  // words are filed under the unit
  static constexpr std::uint16_t kInArena = 2;      // the text is in the arena
  std::array<char16_t, kInlineUnits> units{};
  std::uint16_t length = 0;  // of the units held here
  std::uint16_t flags = 0;
};

// What a layout writes for one word entry: most two-character words'
// outputs fit the record, which saves a dependent load from the arena.
using WordOutput = InlineOutput<14>;
static_assert(sizeof(WordOutput) == 32);
// What a layout writes for one code unit that stands by itself, composed by
// the style preparation for the pair it prepares: the same record as a
// word's, so that the converters move every piece alike, without a branch
// or a choice of offsets on its kind, which the text decides from piece to
// piece.
using UnitOutput = WordOutput;

// A composed text in the output arena.
struct OutputText {
  std::uint32_t offset = 0;
  std::uint32_t length = 0;
};
static_assert(sizeof(OutputText) <= sizeof(UnitOutput::units));

// The outputs of the readings and inline layouts for the pair last
// prepared: one record per code unit, and for every word entry of each
// length its whole output (characters and syllables as the layout writes
// them). For the annotated layout, composed only on request (outputs.h),
// each code unit and word entry has two records side by side, so that a
// piece's two are read from one place: its reading-line piece, then the
// character-line piece under it. Not ready after a preparation for any
// other pair, which keeps their memory for the next.
struct PreparedOutputs {
  bool ready = false;
  std::uint8_t Flag0 = 0;
  std::uint8_t flag1 = 0;
  // Records per code unit or word entry, as a shift: 0, or 1 for the
  // annotated layout. The record of code unit c is units[c << stride_shift].
  std::uint8_t stride_shift = 0;
  TableArray<UnitOutput> units;                 // kSize << stride_shift records, or none
  std::array<TableArray<WordOutput>, 3> words;  // the 2-, 3-, 4-character stores' entries, likewise
  TableArray<char16_t> arena;                   // CharTable::kTextPadding spare units at its end

  PreparedOutputs() = default;
  PreparedOutputs(const PreparedOutputs& other) = default;
  PreparedOutputs& operator=(const PreparedOutputs&) = delete;
  PreparedOutputs(PreparedOutputs&&) noexcept = default;
  PreparedOutputs& operator=(PreparedOutputs&&) noexcept = default;

  // The record of code unit `unit`, and of entry `entry` of the store of
  // n-character words (in the annotated layout the reading-line ones).
  const UnitOutput* UnitRecord(char16_t unit) const {
    return units.data() + (std::size_t{unit} << stride_shift);
  }
  const WordOutput* WordRecord(std::size_t n, std::uint32_t entry) const {
    return words[n - 2].data() + (std::size_t{entry} << stride_shift);
  }

  // Whether the outputs are those of (Flag0, flag1).
  bool Ready(std::uint8_t flag0_value, std::uint8_t flag1_value) const {
    return ready && Flag0 == flag0_value && flag1 == flag1_value;
  }
  std::u16string_view Text(const OutputText& text) const {
    return std::u16string_view(arena.data() + text.offset, text.length);
  }
  // The text of a record whose text is in the arena (kInArena): the
  // OutputText its units hold.
  std::u16string_view ArenaText(const void* record) const {
    OutputText text;
    std::memcpy(static_cast<void*>(&text), record, sizeof text);
    return Text(text);
  }
  // The text a record holds, in place or in the arena.
  template <std::size_t K>
  std::u16string_view TextOf(const InlineOutput<K>& record) const {
    if ((record.flags & InlineOutput<K>::kInArena) == 0) {
      return std::u16string_view(record.units.data(), record.length);
    }
    return ArenaText(record.units.data());
  }
};

template <int N>
struct WordStore {
  TableArray<WordKey<N>> WordChars;  // parallel to Words
  TableArray<WordRecord<N>> Words;
};

class CharTable {
 public:
  static constexpr std::size_t kSize = 65536;

  CharTable();
  // A copy holds texts, words and indexes of its own (about 8 MB with the
  // shipped dictionary): for an instance that must rewrite a table other
  // instances read.
  CharTable(const CharTable& other);
  CharTable& operator=(const CharTable&) = delete;

  // Returns the table to the state of a fresh one (no readings, words,
  // texts or indexes) but keeps the memory it holds, so that a caller
  // loading many dictionaries in turn (the loader's fuzz target) does not
  // pay for 2.4 MB of new records each time.
  void Clear();

  // Records are addressed by the code unit's value; the signed view of the
  // dictionary format (U+8000..U+FFFF as -32,768..-1) maps onto the same
  // record through `FromSigned`.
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

  // At least this many units of the arena can be read from the start of any
  // text, so that short texts may be copied in fixed-size moves.
  static constexpr std::size_t kTextPadding = 8;

  // The units of a text. The view stays valid until the table is next
  // written.
  std::u16string_view View(const TextRef& text) const {
    return std::u16string_view(arena_.data() + text.offset, text.length);
  }

  // Editing a text in place (moving it to the arena's end when it outgrows
  // its room). Only the loader and the style passes call these; they run
  // once per text per preparation, so they are kept inline.
  void Assign(TextRef& text, std::u16string_view units) {
    const auto length = static_cast<std::uint32_t>(units.size());
    if (length > text.capacity) MakeRoom(text, length);
    std::char_traits<char16_t>::copy(arena_.data() + text.offset, units.data(), length);
    text.length = length;
  }
  void AppendSpace(TextRef& text) {
    if (text.length == text.capacity) MakeRoom(text, text.length + 1);
    arena_[text.offset + text.length++] = u' ';
  }
  void Prepend(TextRef& text, char16_t unit) {
    if (text.length == text.capacity) MakeRoom(text, text.length + 1);
    char16_t* first = arena_.data() + text.offset;
    std::char_traits<char16_t>::move(first + 1, first, text.length);
    *first = unit;
    ++text.length;
  }
  // REQUIRES: text.length > 0.
  void DropFirst(TextRef& text) {
    char16_t* first = arena_.data() + text.offset;
    std::char_traits<char16_t>::move(first, first + 1, --text.length);
  }
  // Removes trailing U+0020 only.
  void TrimSpaces(TextRef& text) {
    const char16_t* first = arena_.data() + text.offset;
    while (text.length > 0 && first[text.length - 1] == u' ') --text.length;
  }
  // Appends a new text with two units of room to spare.
  TextRef NewText(std::u16string_view units) {
    TextRef text;
    text.length = static_cast<std::uint32_t>(units.size());
    text.capacity = text.length + 2;
    text.offset = Allocate(text.capacity);
    std::char_traits<char16_t>::copy(arena_.data() + text.offset, units.data(), units.size());
    return text;
  }
  // Makes room for `units` more units without moving the arena again. The
  // room is only reserved: its memory is first touched when texts take it.
  void ReserveArena(std::size_t units) { arena_.reserve(arena_used_ + units + kTextPadding); }

  // Rebuilds the search indexes from the records' current lists. Called by
  // the loader once all word files are read.
  void BuildIndexes();
  // Rebuilds the filter of the three- and four-unit keys from their
  // indexes (BuildIndexes does it too): for a table whose indexes were
  // filled another way.
  void BuildLongerFilter();

  // What the two-unit index holds for the first two units of a position.
  static constexpr std::uint32_t kStartsTriWord = 1u << 30;
  static constexpr std::uint32_t kStartsQuadWord = 1u << 31;
  static constexpr std::uint32_t kBiIndexMask = kStartsTriWord - 1;  // entry + 1, or 0

  // Info for the two-unit key `pair` (first unit lowest): the entry of the
  // first matching two-character word plus one (or 0) in the low bits, and
  // whether three- or four-character words begin with these two units.
  std::uint32_t PairInfo(std::uint32_t pair) const {
    if (!PairMayStartOfHash(PairHash(pair))) return 0;
    return pairs_.Find(pair);
  }
  // For a scan that hashes each pair once: the pair's hash; whether the
  // filter lets the pair through (when not, PairInfo is 0; no branch); the
  // index's first slot; and PairInfoUnbranched from the hash.
  static std::uint64_t PairHash(std::uint32_t pair) { return KeyIndex<std::uint32_t>::Hash(pair); }
  bool PairMayStartOfHash(std::uint64_t hash) const {
    const std::uint64_t bit = hash >> (64 - kFilterBits);
    return ((pair_filter_[static_cast<std::size_t>(bit >> 6)] >> (bit & 63)) & 1u) != 0;
  }
  void PrefetchPairSlotOfHash(std::uint64_t hash) const { Prefetch(pairs_.FirstSlotOfHash(hash)); }
  // The two-unit index itself, for a scan that probes many pairs at once
  // (PairInfoUnbranched gives the same answers).
  const KeyIndex<std::uint32_t>& PairIndex() const { return pairs_; }
  // The pair filter's words: a pair's bit is the top kFilterBits bits of
  // its hash (PairMayStartOfHash). For a scan that tests many pairs at once.
  static constexpr int kFilterBits = 21;  // 256 KB of filter bits
  const std::uint64_t* PairFilterWords() const { return pair_filter_.begin(); }
  // Whether the three- or four-unit key may be in its index: when not,
  // FindLonger of it is 0. No branch.
  bool LongerMayMatch(std::uint64_t key) const {
    const std::uint64_t bit = KeyIndex<std::uint64_t>::Hash(key) >> (64 - kLongerFilterBits);
    return ((longer_filter_[static_cast<std::size_t>(bit >> 6)] >> (bit & 63)) & 1u) != 0;
  }
  // PairInfo, FindLonger<3> and FindLonger<4> with no branch on the
  // table's contents except where an index needs more than kNearSlots
  // probes:
  // for a scan that looks up many positions before it walks them.
  // `wanted` (all ones or zero) masks the answer: an unwanted answer is 0
  // and never takes the long search.
  std::uint32_t PairInfoUnbranched(std::uint32_t pair, std::uint64_t hash) const {
    return FindUnbranched(pairs_, pair, hash, ~0u);
  }
  template <int N>
  std::uint32_t FindLongerUnbranched(std::uint64_t key, std::uint32_t wanted) const {
    static_assert(N == 3 || N == 4);
    return FindUnbranched(N == 3 ? tri_index_ : quad_index_, key, KeyIndex<std::uint64_t>::Hash(key),
                          wanted);
  }
  // Asks the processor to fetch what PairInfo(pair) will read, so that a
  // scan can start the loads of positions ahead while it works on this one.
  void PrefetchPair(std::uint32_t pair) const {
    const std::uint64_t bit = PairHash(pair) >> (64 - kFilterBits);
    Prefetch(pair_filter_.data() + static_cast<std::size_t>(bit >> 6));
    Prefetch(pairs_.FirstSlot(pair));
  }
  // The first slots that FindLongerUnbranched reads.
  void PrefetchLongerSlots(std::uint64_t tri_key, std::uint64_t quad_key) const {
    Prefetch(tri_index_.FirstSlot(tri_key));
    Prefetch(quad_index_.FirstSlot(quad_key));
  }
  static void Prefetch([[maybe_unused]] const void* address) {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(address);
#endif
  }
  // Entry + 1 of the first matching three- or four-character word, or 0.
  template <int N>
  std::uint32_t FindLonger(std::uint64_t key) const {
    static_assert(N == 3 || N == 4);
    return N == 3 ? tri_index_.Find(key) : quad_index_.Find(key);
  }

  // Whether CR and LF read as themselves and no dictionary word holds
  // either: every CR LF of a text then stays a CR LF of its output, and a
  // line's words are matched within the line alone.
  bool LineBreaksReadAsThemselves() const {
    return !words_hold_line_breaks_ && View(records_[u'\r'].Reading) == u"\r" &&
           View(records_[u'\n'].Reading) == u"\n";
  }

  // Whether the table's arrays still view memory it does not own (a table
  // image read in place, tools/image); the first write to one ends that.
  bool ReadsInPlace() const {
    return records_.viewed() && arena_.viewed() && bi_.WordChars.viewed() &&
           bi_.Words.viewed() && tri_.Words.viewed() && quad_.Words.viewed() && pairs_.viewed() &&
           tri_index_.viewed() && quad_index_.viewed() && pair_filter_.viewed() &&
           longer_filter_.viewed() &&
           (!Outputs.ready || (Outputs.units.viewed() && Outputs.words[0].viewed() &&
                               Outputs.arena.viewed()));
  }

  // Written by the style preparation (ComposeOutputs, outputs.h).
  PreparedOutputs Outputs;

  // Codes whose Char.lib reading is exactly one code unit long, in file
  // order, once per such line, in the signed view.
  std::vector<std::int32_t> OneCharReadingCodes;

 private:
  friend class TableImageParts;
  // A table without even its records, which the table image then gives
  // (a fresh table's 2.4 MB of empty records would only be thrown away).
  struct Unfilled {};
  explicit CharTable(Unfilled) {}
  static constexpr int kLongerFilterBits = 19;  // 64 KB
  void MakeRoom(TextRef& text, std::uint32_t length);
  // Lengthens the arena (its zeroed, readable units) for `units` more past
  // those in use and the padding: a page at a time within its capacity,
  // else into twice the room.
  void GrowArena(std::size_t units);
  // Adds `bits` to the two-unit index entry of `pair` and marks the pair in
  // the filter.
  void AddPair(std::uint32_t pair, std::uint32_t bits);
  void MarkPair(std::uint32_t pair);
  // How many store entries ahead BuildIndexes asks for the index slots and
  // filter words an insertion will touch.
  static constexpr std::uint32_t kIndexAhead = 16;
  // Offset of `units` fresh units at the arena's end.
  std::uint32_t Allocate(std::size_t units) {
    if (arena_used_ + units + kTextPadding > arena_.size()) GrowArena(units);
    const auto offset = static_cast<std::uint32_t>(arena_used_);
    arena_used_ += units;
    return offset;
  }
  template <int N>
  void IndexLonger(std::size_t code, KeyIndex<std::uint64_t>& index, std::uint32_t prefix_flag);
  void MarkLonger(std::uint64_t key);  // in the filter of longer keys
  template <class Key>
  static std::uint32_t FindUnbranched(const KeyIndex<Key>& index, Key key, std::uint64_t hash,
                                      std::uint32_t wanted) {
    bool settled = true;
    const std::uint32_t found = index.FindNear(key, hash, settled);
    if (!settled && wanted != 0) [[unlikely]] {
      return index.Find(key);
    }
    return found & wanted;
  }

  TableArray<CharRecord> records_;  // kSize records
  TableArray<char16_t> arena_;  // units 0 to arena_used_ - 1 are in use
  std::size_t arena_used_ = 0;
  WordStore<2> bi_;
  WordStore<3> tri_;
  WordStore<4> quad_;
  KeyIndex<std::uint32_t> pairs_;
  KeyIndex<std::uint64_t> tri_index_;
  KeyIndex<std::uint64_t> quad_index_;
  TableArray<std::uint64_t> pair_filter_;
  TableArray<std::uint64_t> longer_filter_;  // keys of tri_index_ and quad_index_
  bool words_hold_line_breaks_ = false;  // set by BuildIndexes
  // What viewed arrays (TableArray::View) lie in, kept alive with the
  // table; a copy owns all its arrays and needs none.
  std::shared_ptr<const void> backing_;
};

}  // namespace tolvi

#endif  // TOLVI_DICTIONARY_CHAR_TABLE_H_
