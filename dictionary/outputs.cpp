#include "dictionary/outputs.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "dictionary/text_marks.h"

namespace tolvi {

namespace {

bool IsSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

// Writes texts one after another into the output arena, which grows as
// they need (twice the room each time, so a preparation after the first
// seldom grows it). Every text of the table can be read kTextPadding units
// from its start and the room keeps as many spare units, and a record's
// worth more for KeepText, so short texts are copied in fixed-size moves.
class Writer {
 public:
  explicit Writer(TableArray<char16_t>& room) : room_(room), start_(room.data()) {}
  std::uint32_t Offset() const { return static_cast<std::uint32_t>(at_); }
  void Add(const char16_t* units, std::size_t length) {
    static_assert(CharTable::kTextPadding == 8);
    Reserve(length);
    if (length <= CharTable::kTextPadding) {
      std::memcpy(start_ + at_, units, CharTable::kTextPadding * sizeof(char16_t));
    } else {
      std::memcpy(start_ + at_, units, length * sizeof(char16_t));
    }
    at_ += length;
  }
  void Add(char16_t unit) {
    Reserve(1);
    start_[at_++] = unit;
  }
  // Gives back the units written since `offset`.
  void Rewind(std::uint32_t offset) { at_ = offset; }
  const char16_t* At(std::uint32_t offset) const { return start_ + offset; }

 private:
  static constexpr std::size_t kSpare = CharTable::kTextPadding + WordOutput::kInlineUnits;
  void Reserve(std::size_t length) {
    if (at_ + length + kSpare > room_.size()) [[unlikely]] {
      room_.resize(2 * (at_ + length) + kSpare);
      start_ = room_.data();
    }
  }

  TableArray<char16_t>& room_;
  char16_t* start_;
  std::size_t at_ = 0;
};

// The unit of WordChars at position i.
template <int N>
char16_t WordUnit(WordKey<N> key, std::size_t i) {
  return static_cast<char16_t>(key >> (16 * i));
}

// Units the words of a store write at most into the arena: all characters
// and syllables of each word whose output may not fit its record.
template <int N>
std::size_t WordUnits(const CharTable& table) {
  std::size_t units = 0;
  for (const WordRecord<N>& word : table.Store<N>().Words) {
    std::size_t word_units = N;
    for (const TextRef& syllable : word.Syllables) word_units += syllable.length;
    if (word_units > WordOutput::kInlineUnits) units += word_units;
  }
  return units;
}

// Writes `text` into `out`: in the record when it fits, else into the
// arena. REQUIRES: kTextPadding units readable from text.data().
template <std::size_t K>
void SetText(InlineOutput<K>& out, std::u16string_view text, Writer& arena) {
  if (text.size() <= K) {
    out.length = static_cast<std::uint16_t>(text.size());
    std::char_traits<char16_t>::copy(out.units.data(), text.data(), text.size());
    return;
  }
  const std::uint32_t start = arena.Offset();
  arena.Add(text.data(), text.size());
  out.flags |= InlineOutput<K>::kInArena;
  const OutputText in_arena{start, arena.Offset() - start};
  std::memcpy(out.units.data(), static_cast<const void*>(&in_arena), sizeof in_arena);
}

// The text written to the arena since `start`, moved into `out` when it
// fits the record (the arena gives its room back), else left there. The
// record's units are moved whole, those past the text's length included:
// the arena's room always holds K units more than its texts.
template <std::size_t K>
void KeepText(InlineOutput<K>& out, std::uint32_t start, Writer& arena) {
  const std::uint32_t length = arena.Offset() - start;
  if (length <= K) {
    std::memcpy(out.units.data(), arena.At(start), sizeof out.units);
    out.length = static_cast<std::uint16_t>(length);
    out.flags = 0;
    arena.Rewind(start);
    return;
  }
  out.length = 0;
  out.flags = InlineOutput<K>::kInArena;
  const OutputText in_arena{start, length};
  std::memcpy(out.units.data(), static_cast<const void*>(&in_arena), sizeof in_arena);
}

// Writes pieces one after another at a place `base` bytes into the
// records' storage, in fixed moves of kTextPadding units: a piece's move may
// run up to that many units past its end, which the next piece, the
// record's own length and flags, or the next record overwrite.
class RecordWriter {
 public:
  explicit RecordWriter(unsigned char* at) : at_(at) {}
  // REQUIRES: length + kTextPadding units readable from `units`.
  void Add(const char16_t* units, std::size_t length) {
    constexpr std::size_t kMove = CharTable::kTextPadding * sizeof(char16_t);
    for (std::size_t done = 0; done < length; done += CharTable::kTextPadding) {
      std::memcpy(at_ + 2 * done, units + done, kMove);
    }
    at_ += 2 * length;
  }
  void Add(char16_t unit) {
    std::memcpy(at_, &unit, sizeof unit);
    at_ += sizeof unit;
  }

 private:
  unsigned char* at_;
};

// The word's output, written by `writer` (Writer or RecordWriter): its
// `kept` syllables, led by their characters in the inline layout.
template <int N, class W>
void AddWordText(const CharTable& table, const WordRecord<N>& word, WordKey<N> key,
                 std::size_t kept, bool inline_layout, bool by_syllable, W& writer) {
  auto add_syllable = [&](std::size_t i) {
    writer.Add(table.View(word.Syllables[i]).data(), word.Syllables[i].length);
  };
  if (!inline_layout) {
    for (std::size_t i = 0; i < kept; ++i) add_syllable(i);
  } else if (by_syllable) {
    for (std::size_t i = 0; i < kept; ++i) {
      writer.Add(WordUnit<N>(key, i));
      add_syllable(i);
    }
  } else {
    for (std::size_t i = 0; i < kept; ++i) writer.Add(WordUnit<N>(key, i));
    for (std::size_t i = 0; i < kept; ++i) add_syllable(i);
  }
}

// Composes every word entry's output. A text that fits its record is
// written straight into it: composing it in the arena and moving it in
// would read back, at once, what was just written in pieces, and such a
// read waits for the pieces to be stored. A record's moves may run over
// into the next record, which is written after it, so the last record
// takes the arena's way.
template <int N>
void ComposeWords(const CharTable& table, bool inline_layout, bool by_syllable, Writer& arena,
                  TableArray<WordOutput>& outputs) {
  const WordStore<N>& store = table.Store<N>();
  const std::size_t entries = store.Words.size();
  outputs.resize(entries);
  auto* const records = reinterpret_cast<unsigned char*>(outputs.data());
  for (std::size_t e = 0; e < entries; ++e) {
    const WordRecord<N>& word = store.Words[e];
    const bool space_led_last = BeginsWithSpace(table.View(word.Syllables[N - 1]));
    // The readings layout drops a space-led last syllable by syllable
    // only; the inline layout drops it and its character in both forms.
    const std::size_t kept = (inline_layout || by_syllable) && space_led_last ? N - 1 : N;
    std::size_t length = inline_layout ? kept : 0;
    for (std::size_t i = 0; i < kept; ++i) length += word.Syllables[i].length;
    WordOutput& out = outputs[e];
    if (length <= WordOutput::kInlineUnits && e + 1 < entries) {
      RecordWriter writer(records + e * sizeof(WordOutput) + offsetof(WordOutput, units));
      AddWordText<N>(table, word, store.WordChars[e], kept, inline_layout, by_syllable, writer);
      out.length = static_cast<std::uint16_t>(length);
      out.flags = 0;
    } else {
      const std::uint32_t start = arena.Offset();
      AddWordText<N>(table, word, store.WordChars[e], kept, inline_layout, by_syllable, arena);
      KeepText(out, start, arena);
    }
  }
}

// Appends k characters as the annotated layout's character line sets them
// under a reading of `reading_units` columns.
void AddCentred(std::u16string& piece, const char16_t* chars, std::size_t k,
                std::size_t reading_units) {
  const Centring spaces = CentringOf(k, reading_units);
  piece.append(spaces.before, u' ');
  piece.append(chars, k);
  piece.append(spaces.after, u' ');
}

// Whether an annotated reading holds a unit that the capital pass acts on
// while no capital is pending (kArmingReading).
bool HoldsArmingUnit(std::u16string_view reading) {
  return reading.find_first_of(std::u16string_view(u"\0\r", 2)) != std::u16string_view::npos;
}

// `piece` with kTextPadding readable units after its end, for SetText and
// Writer::Add.
std::u16string_view Padded(std::u16string& piece) {
  const std::size_t size = piece.size();
  piece.append(CharTable::kTextPadding, u'\0');
  return std::u16string_view(piece.data(), size);
}

// The annotated layout's pieces of each word entry: its reading-line text
// and the characters centred under it, as the layout writes them
// (convert/annotate.cpp, AddEntries).
template <int N>
void ComposeAnnotatedWords(const CharTable& table, bool by_syllable, Writer& arena,
                           std::u16string& piece, TableArray<WordOutput>& records) {
  const WordStore<N>& store = table.Store<N>();
  records.resize(2 * store.Words.size());
  for (std::size_t e = 0; e < store.Words.size(); ++e) {
    WordOutput& reading = records[2 * e];
    WordOutput& centred = records[2 * e + 1];
    const auto& syllables = store.Words[e].Syllables;
    const bool space_led_last = BeginsWithSpace(table.View(syllables[N - 1]));
    std::array<char16_t, static_cast<std::size_t>(N)> chars;
    for (std::size_t i = 0; i < static_cast<std::size_t>(N); ++i)
      chars[i] = WordUnit<N>(store.WordChars[e], i);
    const std::uint32_t start = arena.Offset();
    piece.clear();
    if (by_syllable) {
      const std::size_t kept = space_led_last ? N - 1 : N;
      for (std::size_t i = 0; i < kept; ++i) {
        arena.Add(table.View(syllables[i]).data(), syllables[i].length);
        AddCentred(piece, chars.data() + i, 1, syllables[i].length);
      }
    } else {
      std::size_t units = 0;
      for (std::size_t i = 0; i < N; ++i) {
        arena.Add(table.View(syllables[i]).data(), syllables[i].length);
        units += syllables[i].length;
      }
      AddCentred(piece, chars.data(), space_led_last ? N - 1 : N, units);
    }
    const bool arming =
        HoldsArmingUnit(std::u16string_view(arena.At(start), arena.Offset() - start));
    KeepText(reading, start, arena);
    if (arming) reading.flags |= kArmingReading;
    centred = WordOutput{};
    SetText(centred, Padded(piece), arena);
  }
}

}  // namespace

void ComposeOutputs(CharTable& table, std::uint8_t Flag0, std::uint8_t flag1) {
  PreparedOutputs& outputs = table.Outputs;
  outputs.ready = false;  // until every part is composed
  if (Flag0 > 1 || (flag1 != 1 && flag1 != 2)) return;
  const bool inline_layout = flag1 == 1;
  if (outputs.units.size() != CharTable::kSize) outputs.units.resize(CharTable::kSize);
  outputs.stride_shift = 0;
  // A unit's text goes to the arena only when it does not fit its record,
  // as does a word's (ComposeWords); the arena grows as they need.
  Writer arena(outputs.arena);
  auto* const records = reinterpret_cast<unsigned char*>(outputs.units.data());
  for (std::size_t code = 0; code < CharTable::kSize; ++code) {
    const auto unit = static_cast<char16_t>(code);
    const CharRecord& record = table[unit];
    const std::u16string_view reading = table.View(record.Reading);
    // The piece's text: `lead` (the unit itself, or nothing) then `rest`.
    bool lead = inline_layout;
    std::u16string_view rest = reading;
    if (inline_layout ? reading == kNoReading && IsSurrogate(unit) : reading == kNoReading) {
      lead = true;
      rest = std::u16string_view();
    }
    const std::size_t length = (lead ? 1 : 0) + rest.size();
    UnitOutput& out = outputs.units[code];
    const std::uint16_t starts_words = (record.Bi.Count | record.Tri.Count | record.Quad.Count) != 0
                                           ? UnitOutput::kStartsWords
                                           : 0;
    if (length <= UnitOutput::kInlineUnits && code + 1 < CharTable::kSize) {
      // The text in one fixed move from the reading's start, which may run
      // over the record's length and flags (written after it) and into the
      // next record (written after this one).
      RecordWriter writer(records + code * sizeof(UnitOutput) + offsetof(UnitOutput, units));
      if (lead) writer.Add(unit);
      if (!rest.empty()) writer.Add(rest.data(), rest.size());
      out.length = static_cast<std::uint16_t>(length);
      out.flags = starts_words;
      continue;
    }
    out = UnitOutput{};
    out.flags = starts_words;
    if (length <= UnitOutput::kInlineUnits) {
      out.length = static_cast<std::uint16_t>(length);
      if (lead) out.units[0] = unit;
      std::char_traits<char16_t>::copy(out.units.data() + (lead ? 1 : 0), rest.data(), rest.size());
    } else {
      const std::uint32_t start = arena.Offset();
      if (lead) arena.Add(unit);
      arena.Add(rest.data(), rest.size());
      out.flags |= UnitOutput::kInArena;
      const OutputText in_arena{start, arena.Offset() - start};
      std::memcpy(out.units.data(), static_cast<const void*>(&in_arena), sizeof in_arena);
    }
  }
  ComposeWords<2>(table, inline_layout, Flag0 == 1, arena, outputs.words[0]);
  ComposeWords<3>(table, inline_layout, Flag0 == 1, arena, outputs.words[1]);
  ComposeWords<4>(table, inline_layout, Flag0 == 1, arena, outputs.words[2]);
  outputs.Flag0 = Flag0;
  outputs.flag1 = flag1;
  outputs.ready = true;
}

void ComposeAnnotatedOutputs(CharTable& table, std::uint8_t Flag0) {
  PreparedOutputs& outputs = table.Outputs;
  outputs.ready = false;  // until every part is composed
  if (Flag0 > 1) return;
  if (outputs.units.size() != 2 * CharTable::kSize) outputs.units.resize(2 * CharTable::kSize);
  outputs.stride_shift = 1;
  // A unit's reading and its centred character go to the arena only when
  // they do not fit a record; the centred one is shorter than the reading.
  // A word's two pieces take at most twice its characters and syllables.
  std::size_t long_units = 0;
  for (std::size_t code = 0; code < CharTable::kSize; ++code) {
    const std::uint32_t length = table[static_cast<char16_t>(code)].Reading.length;
    if (length > UnitOutput::kInlineUnits) long_units += 2 * length;
  }
  const std::size_t room = long_units +
                           2 * (WordUnits<2>(table) + WordUnits<3>(table) + WordUnits<4>(table)) +
                           2 * CharTable::kTextPadding + WordOutput::kInlineUnits;
  if (outputs.arena.size() < room) outputs.arena.resize(room);
  Writer arena(outputs.arena);
  std::u16string piece;
  for (std::size_t code = 0; code < CharTable::kSize; ++code) {
    const auto unit = static_cast<char16_t>(code);
    const CharRecord& record = table[unit];
    UnitOutput& reading = outputs.units[2 * code];
    reading = UnitOutput{};
    if ((record.Bi.Count | record.Tri.Count | record.Quad.Count) != 0) {
      reading.flags |= UnitOutput::kStartsWords;
    }
    SetText(reading, table.View(record.Reading), arena);
    if (HoldsArmingUnit(table.View(record.Reading))) reading.flags |= kArmingReading;
    UnitOutput& centred = outputs.units[2 * code + 1];
    centred = UnitOutput{};
    piece.clear();
    AddCentred(piece, &unit, 1, record.Reading.length);
    SetText(centred, Padded(piece), arena);
  }
  const bool by_syllable = Flag0 == 1;
  ComposeAnnotatedWords<2>(table, by_syllable, arena, piece, outputs.words[0]);
  ComposeAnnotatedWords<3>(table, by_syllable, arena, piece, outputs.words[1]);
  ComposeAnnotatedWords<4>(table, by_syllable, arena, piece, outputs.words[2]);
  outputs.Flag0 = Flag0;
  outputs.flag1 = 0;
  outputs.ready = true;
}

}  // namespace tolvi
