#include "convert/annotate.h"

#include <cstring>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "convert/capitals.h"
#include "convert/output.h"
#include "convert/scan.h"
#include "convert/wrap.h"
#include "dictionary/outputs.h"
#include "dictionary/text_marks.h"

namespace tolvi {

namespace {

// One character under a reading of `reading_units` columns, centred as
// CentringOf (dictionary/outputs.h) sets it: the character alone, or the
// surplus of spaces around it, the odd one after. Eight spaces are written
// in one move, within the buffer's slack, and the character over the
// middle one.
inline void AddCentredUnit(OutputBuffer& line, char16_t unit, std::size_t reading_units) {
  static constexpr char16_t kSpaces[8] = {u' ', u' ', u' ', u' ', u' ', u' ', u' ', u' '};
  const std::size_t surplus = reading_units > 2 ? reading_units - 2 : 0;
  char16_t* const out = line.Extend(surplus + 1);
  if (surplus < 8) {
    std::memcpy(out, kSpaces, sizeof kSpaces);
  } else {
    std::char_traits<char16_t>::assign(out, surplus + 1, u' ');
  }
  out[surplus / 2] = unit;
}

// A character entry: k characters under a reading of `reading_units`
// columns, centred (CentringOf, dictionary/outputs.h).
void AddCentred(OutputBuffer& line, const char16_t* chars, std::size_t k,
                std::size_t reading_units) {
  const Centring spaces = CentringOf(k, reading_units);
  if (spaces.before + spaces.after == 0) {
    line.Add(chars, k);
    return;
  }
  line.AddSpaces(spaces.before);
  line.Add(chars, k);
  line.AddSpaces(spaces.after);
}

// Appends the reading and character entries of text[0, length) to the two
// lines.
template <bool kBySyllable>
void AddEntries(const CharTable& table, const char16_t* text, std::size_t length,
                OutputBuffer& readings, OutputBuffer& characters) {
  ScanWords(table, text, length, [&](const Segment& segment) {
    const char16_t* chars = text + segment.Start;
    if (segment.Syllables == nullptr) {
      readings.AddPadded<CharTable::kTextPadding>(table.View(segment.Record->Reading));
      AddCentredUnit(characters, *chars, segment.Record->Reading.length);
      return;
    }
    const std::size_t n = segment.Length;
    const bool space_led_last = BeginsWithSpace(table.View(segment.Syllables[n - 1]));
    if (kBySyllable) {
      const std::size_t kept = space_led_last ? n - 1 : n;
      for (std::size_t i = 0; i < kept; ++i) {
        readings.AddPadded<CharTable::kTextPadding>(table.View(segment.Syllables[i]));
        AddCentredUnit(characters, chars[i], segment.Syllables[i].length);
      }
    } else {
      std::size_t units = 0;
      for (std::size_t i = 0; i < n; ++i) {
        readings.AddPadded<CharTable::kTextPadding>(table.View(segment.Syllables[i]));
        units += segment.Syllables[i].length;
      }
      AddCentred(characters, chars, space_led_last ? n - 1 : n, units);
    }
  });
}

// The same entries from the table's composed annotated outputs
// (dictionary/outputs.h): a word's reading and its centred characters are
// two texts to copy; a unit alone is centred under its reading's length.
// Returns where in `readings` the first text that holds a U+0000 or a CR
// (kArmingReading) begins, or the size of `readings` when none does.
std::size_t AddComposedEntries(const CharTable& table, const char16_t* text, std::size_t length,
                               OutputBuffer& readings, OutputBuffer& characters) {
  const PreparedOutputs& outputs = table.Outputs;
  const UnitOutput* const units = outputs.units.get();
  std::size_t arming = SIZE_MAX;
  ScanComposed(
      table, text, length,
      [&](const UnitOutput& unit) {
        if ((unit.flags & kArmingReading) != 0 && arming == SIZE_MAX) arming = readings.size();
        const std::size_t before = readings.size();
        readings.Add(unit, outputs);
        AddCentredUnit(characters, static_cast<char16_t>(&unit - units),
                       readings.size() - before);
      },
      [&](std::size_t n, std::uint32_t entry) {
        const WordOutput& reading = outputs.words[n - 2][entry];
        if ((reading.flags & kArmingReading) != 0 && arming == SIZE_MAX) {
          arming = readings.size();
        }
        readings.Add(reading, outputs);
        characters.Add(outputs.centred_words[n - 2][entry], outputs);
      });
  return arming == SIZE_MAX ? readings.size() : arming;
}

// Index of the first CR in text[p, length), or `length`. Eight units are
// compared at a time where the processor offers it.
std::size_t FindCr(const char16_t* text, std::size_t p, std::size_t length) {
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi16(u'\r');
  for (; p + 8 <= length; p += 8) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + p));
    if (const int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(block, cr))) {
      return p + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)) / 2);
    }
  }
#endif
  while (p < length && text[p] != u'\r') ++p;
  return p;
}

// The layout as the rules state it: the whole reading and character lines,
// the capital pass over the reading line, then both lines split and
// wrapped pair by pair.
template <bool kBySyllable>
std::u16string AnnotateWhole(const CharTable& table, std::u16string& Text, std::size_t length,
                             std::int16_t CharNum) {
  // Readings take five or six units a character, and the character line
  // about as many columns, in fewer units.
  OutputBuffer readings(6 * length);
  OutputBuffer characters(4 * length);
  AddEntries<kBySyllable>(table, Text.data(), length, readings, characters);
  std::u16string reading_line = readings.Take();
  std::u16string character_line = characters.Take();
  CapitalizeReadingLine(reading_line);
  if (kBySyllable) {
    Text = std::move(character_line);
    return WrapLinePairs(reading_line, Text, CharNum);
  }
  return WrapLinePairs(reading_line, character_line, CharNum);
}

// The same result written line by line, from two line buffers used again
// for every line, straight into the result: no whole reading or character
// line, no splitting and no joining. It gives the same units when
//   - CR and LF read as themselves and no word holds either, so that every
//     CR LF of the text is a CR LF of both lines and the scan of a line
//     alone matches what the scan of the whole text matches in it;
//   - every CR of the text is followed by LF, so that the character entries
//     of a line hold no CR;
//   - no line's readings hold a CR (CapitalizeReadingLinePiece tells),
// since then the two lines split at CR LF into exactly the lines' entries,
// and the capital pass decides afresh at every CR LF. Returns nothing,
// with `Text` unchanged, when the text or the table falls outside that.
template <bool kBySyllable>
std::optional<std::u16string> AnnotateByLines(const CharTable& table, std::u16string& Text,
                                              std::size_t length, std::int16_t CharNum) {
  if (!table.LineBreaksReadAsThemselves()) return std::nullopt;
  const bool composed = table.Outputs.Ready(kBySyllable ? 1 : 0, 0);
  const char16_t* text = Text.data();
  const auto width = static_cast<std::size_t>(CharNum < 1 ? 1 : CharNum);
  OutputBuffer readings(512);
  OutputBuffer characters(512);
  // Reading and character lines together, and their line breaks: about six
  // units a character.
  OutputBuffer out(7 * length);
  OutputBuffer character_line(kBySyllable ? 4 * length : 0);
  bool first = true;
  auto emit = [&](std::u16string_view r, std::u16string_view t) {
    if (!first) out.Add(u"\r\n", 2);
    first = false;
    out.Add(r);
    out.Add(u"\r\n", 2);
    out.Add(t);
  };
  std::size_t start = 0;
  while (true) {
    const std::size_t end = FindCr(text, start, length);
    if (end < length && (end + 1 == length || text[end + 1] != u'\n')) return std::nullopt;
    readings.Clear();
    characters.Clear();
    // The capital pass changes nothing before the first U+0000 or CR of the
    // line unless the line begins with four spaces.
    std::size_t arming = 0;
    if (composed) {
      arming = AddComposedEntries(table, text + start, end - start, readings, characters);
      const char16_t* const r = readings.data();
      while (arming < readings.size() && r[arming] != u'\0' && r[arming] != u'\r') ++arming;
      if (arming > 0 && readings.size() >= 4 &&
          std::memcmp(readings.data(), u"    ", 4 * sizeof(char16_t)) == 0) {
        arming = 0;
      }
    } else {
      AddEntries<kBySyllable>(table, text + start, end - start, readings, characters);
    }
    if (!CapitalizeReadingLinePiece(readings.data() + arming, readings.size() - arming)) {
      return std::nullopt;
    }
    CutLinePair(readings.view(), characters.view(), width, emit);
    if (kBySyllable) {
      character_line.Add(characters.view());
      if (end < length) character_line.Add(u"\r\n", 2);
    }
    if (end == length) break;
    start = end + 2;
  }
  if (kBySyllable) Text = character_line.Take();
  return out.Take();
}

template <bool kBySyllable>
std::u16string Annotate(const CharTable& table, std::u16string& Text, std::int16_t CharNum) {
  const std::size_t length = AppendGuardUnits(Text);
  if (length == 0) return std::u16string();
  if (auto result = AnnotateByLines<kBySyllable>(table, Text, length, CharNum)) {
    return std::move(*result);
  }
  return AnnotateWhole<kBySyllable>(table, Text, length, CharNum);
}

}  // namespace

std::u16string AnnotateByWord(const CharTable& table, std::u16string& Text, std::int16_t CharNum) {
  return Annotate<false>(table, Text, CharNum);
}

std::u16string AnnotateBySyllable(const CharTable& table, std::u16string& Text,
                                  std::int16_t CharNum) {
  return Annotate<true>(table, Text, CharNum);
}

std::u16string AnnotateWholeText(const CharTable& table, std::u16string& Text,
                                 std::int16_t CharNum, bool by_syllable) {
  const std::size_t length = AppendGuardUnits(Text);
  if (length == 0) return std::u16string();
  return by_syllable ? AnnotateWhole<true>(table, Text, length, CharNum)
                     : AnnotateWhole<false>(table, Text, length, CharNum);
}

}  // namespace tolvi
