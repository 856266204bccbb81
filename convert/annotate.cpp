#include "convert/annotate.h"

#include "convert/capitals.h"
#include "convert/output.h"
#include "convert/scan.h"
#include "convert/wrap.h"
#include "dictionary/text_marks.h"

namespace tolvi {

namespace {

// A character entry: k characters under a reading of `reading_units`
// columns. Each character counts two columns; the surplus is shared, the
// odd space going after the characters.
void AddCentred(OutputBuffer& line, const char16_t* chars, std::size_t k,
                std::size_t reading_units) {
  const std::size_t used = 2 * k;
  if (reading_units <= used) {
    line.Add(chars, k);
    return;
  }
  const std::size_t surplus = reading_units - used;
  line.AddSpaces(surplus / 2);
  line.Add(chars, k);
  line.AddSpaces(surplus - surplus / 2);
}

template <bool kBySyllable>
std::u16string Annotate(const CharTable& table, std::u16string& Text, std::int16_t CharNum) {
  const std::size_t length = AppendGuardUnits(Text);
  if (length == 0) return std::u16string();
  const char16_t* text = Text.data();
  // Readings take five or six units a character, and the character line
  // about as many columns, in fewer units.
  OutputBuffer readings(6 * length);
  OutputBuffer characters(4 * length);
  ScanWords(table, text, length, [&](const Segment& segment) {
    const char16_t* chars = text + segment.Start;
    if (segment.Syllables == nullptr) {
      readings.AddPadded<CharTable::kTextPadding>(table.View(segment.Record->Reading));
      AddCentred(characters, chars, 1, segment.Record->Reading.length);
      return;
    }
    const std::size_t n = segment.Length;
    const bool space_led_last = BeginsWithSpace(table.View(segment.Syllables[n - 1]));
    if (kBySyllable) {
      const std::size_t kept = space_led_last ? n - 1 : n;
      for (std::size_t i = 0; i < kept; ++i) {
        readings.AddPadded<CharTable::kTextPadding>(table.View(segment.Syllables[i]));
        AddCentred(characters, chars + i, 1, segment.Syllables[i].length);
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
  std::u16string reading_line = readings.Take();
  std::u16string character_line = characters.Take();
  CapitalizeReadingLine(reading_line);
  if (kBySyllable) {
    Text = std::move(character_line);
    return WrapLinePairs(reading_line, Text, CharNum);
  }
  return WrapLinePairs(reading_line, character_line, CharNum);
}

}  // namespace

std::u16string AnnotateByWord(const CharTable& table, std::u16string& Text, std::int16_t CharNum) {
  return Annotate<false>(table, Text, CharNum);
}

std::u16string AnnotateBySyllable(const CharTable& table, std::u16string& Text,
                                  std::int16_t CharNum) {
  return Annotate<true>(table, Text, CharNum);
}

}  // namespace tolvi
