#include "dictionary/outputs.h"

#include <cstring>
#include <string>
#include <string_view>

#include "dictionary/text_marks.h"

namespace tolvi {

namespace {

bool IsSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

// Writes texts one after another into room sized beforehand. Every text of
// the table can be read kTextPadding units from its start and the room has
// as many spare units, so short texts are copied in fixed-size moves.
class Writer {
 public:
  explicit Writer(char16_t* at) : start_(at), at_(at) {}
  std::uint32_t Offset() const { return static_cast<std::uint32_t>(at_ - start_); }
  void Add(const char16_t* units, std::size_t length) {
    static_assert(CharTable::kTextPadding == 8);
    if (length <= CharTable::kTextPadding) {
      std::memcpy(at_, units, CharTable::kTextPadding * sizeof(char16_t));
    } else {
      std::memcpy(at_, units, length * sizeof(char16_t));
    }
    at_ += length;
  }
  void Add(char16_t unit) { *at_++ = unit; }

 private:
  char16_t* start_;
  char16_t* at_;
};

// The unit of WordChars at position i.
template <int N>
char16_t WordUnit(WordKey<N> key, std::size_t i) {
  return static_cast<char16_t>(key >> (16 * i));
}

// Units the words of a store write at most: all characters and syllables.
template <int N>
std::size_t WordUnits(const CharTable& table) {
  std::size_t units = 0;
  for (const WordRecord<N>& word : table.Store<N>().Words) {
    units += N;
    for (const TextRef& syllable : word.Syllables) units += syllable.length;
  }
  return units;
}

template <int N>
void ComposeWords(const CharTable& table, bool inline_layout, bool by_syllable, Writer& arena,
                  std::vector<OutputText>& outputs) {
  const WordStore<N>& store = table.Store<N>();
  outputs.resize(store.Words.size());
  for (std::size_t e = 0; e < store.Words.size(); ++e) {
    const auto& syllables = store.Words[e].Syllables;
    const bool space_led_last = BeginsWithSpace(table.View(syllables[N - 1]));
    const std::uint32_t start = arena.Offset();
    auto add_syllable = [&](std::size_t i) {
      arena.Add(table.View(syllables[i]).data(), syllables[i].length);
    };
    if (!inline_layout) {
      const std::size_t count = by_syllable && space_led_last ? N - 1 : N;
      for (std::size_t i = 0; i < count; ++i) add_syllable(i);
    } else {
      const std::size_t kept = space_led_last ? N - 1 : N;
      const WordKey<N> key = store.WordChars[e];
      if (by_syllable) {
        for (std::size_t i = 0; i < kept; ++i) {
          arena.Add(WordUnit<N>(key, i));
          add_syllable(i);
        }
      } else {
        for (std::size_t i = 0; i < kept; ++i) arena.Add(WordUnit<N>(key, i));
        for (std::size_t i = 0; i < kept; ++i) add_syllable(i);
      }
    }
    outputs[e] = OutputText{start, arena.Offset() - start};
  }
}

}  // namespace

void ComposeOutputs(CharTable& table, std::uint8_t Flag0, std::uint8_t flag1) {
  PreparedOutputs& outputs = table.Outputs;
  outputs.ready = false;  // until every part is composed
  if (Flag0 > 1 || (flag1 != 1 && flag1 != 2)) return;
  const bool inline_layout = flag1 == 1;
  if (!outputs.units) outputs.units = std::make_unique_for_overwrite<UnitOutput[]>(CharTable::kSize);
  // Room for the longest unit texts, every word text and the padding; a
  // unit's text goes to the arena only when it does not fit its record.
  std::size_t long_units = 0;
  for (std::size_t code = 0; code < CharTable::kSize; ++code) {
    const std::uint32_t length = table[static_cast<char16_t>(code)].Reading.length;
    if (length + 1 > UnitOutput::kInlineUnits) long_units += length + 1;
  }
  const std::size_t room = long_units + WordUnits<2>(table) + WordUnits<3>(table) +
                           WordUnits<4>(table) + 2 * CharTable::kTextPadding;
  if (outputs.arena.size() < room) outputs.arena.resize(room);
  Writer arena(outputs.arena.data());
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
    out = UnitOutput{};
    if ((record.Bi.Count | record.Tri.Count | record.Quad.Count) != 0) {
      out.flags |= UnitOutput::kStartsWords;
    }
    if (length <= UnitOutput::kInlineUnits) {
      out.length = static_cast<std::uint16_t>(length);
      if (lead) out.units[0] = unit;
      std::char_traits<char16_t>::copy(out.units.data() + (lead ? 1 : 0), rest.data(),
                                       rest.size());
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

}  // namespace tolvi
