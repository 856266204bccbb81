#include "convert/readings.h"

#include "convert/capitals.h"
#include "convert/output.h"
#include "convert/scan.h"
#include "dictionary/text_marks.h"

namespace tolvi {

namespace {

template <bool kDropSpaceLedLast>
std::u16string Readings(const CharTable& table, std::u16string& Text) {
  const std::size_t length = AppendGuardUnits(Text);
  if (length == 0) return std::u16string();
  // Readings run to five or six units a character, spaces included.
  OutputBuffer out(6 * length);
  ScanWords(table, Text.data(), length, [&](const Segment& segment) {
    if (segment.Syllables == nullptr) {
      const std::u16string_view reading = table.View(segment.Record->Reading);
      // A code the dictionary gives no reading stands for itself, as every
      // code outside the Chinese ranges does: Hangul, private-use characters
      // and both halves of a surrogate pair come through instead of blanks.
      if (reading == kNoReading) {
        out.AddUnit(Text[segment.Start]);
      } else {
        out.AddPadded<CharTable::kTextPadding>(reading);
      }
      return;
    }
    std::size_t count = segment.Length;
    if (kDropSpaceLedLast) {
      if (BeginsWithSpace(table.View(segment.Syllables[count - 1]))) --count;
    }
    for (std::size_t i = 0; i < count; ++i)
      out.AddPadded<CharTable::kTextPadding>(table.View(segment.Syllables[i]));
  });
  std::u16string result = out.Take();
  CapitalizeSentences(result);
  return result;
}

}  // namespace

std::u16string ReadingsByWord(const CharTable& table, std::u16string& Text) {
  return Readings<false>(table, Text);
}

std::u16string ReadingsBySyllable(const CharTable& table, std::u16string& Text) {
  return Readings<true>(table, Text);
}

}  // namespace tolvi
