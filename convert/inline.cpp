#include "convert/inline.h"

#include "convert/output.h"
#include "convert/scan.h"
#include "dictionary/text_marks.h"

namespace tolvi {

namespace {

bool IsSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

// Characters kept of a word: all of them, unless the last syllable begins
// with a space.
std::size_t KeptCharacters(const CharTable& table, const Segment& segment) {
  return BeginsWithSpace(table.View(segment.Syllables[segment.Length - 1])) ? segment.Length - 1
                                                                              : segment.Length;
}

template <bool kBySyllable>
std::u16string Inline(const CharTable& table, std::u16string& Text) {
  const std::size_t length = AppendGuardUnits(Text);
  if (length == 0) return std::u16string();
  const char16_t* text = Text.data();
  // A character and its reading: six or seven units.
  OutputBuffer pieces(7 * length);
  ScanWords(table, text, length, [&](const Segment& segment) {
    const char16_t* chars = text + segment.Start;
    if (segment.Syllables == nullptr) {
      pieces.AddUnit(*chars);
      const std::u16string_view reading = table.View(segment.Record->Reading);
      // A surrogate without a reading gets none: blanks between the two
      // halves would split the pair.
      if (reading == kNoReading && IsSurrogate(*chars)) return;
      pieces.AddPadded<CharTable::kTextPadding>(reading);
      return;
    }
    const std::size_t kept = KeptCharacters(table, segment);
    if (kBySyllable) {
      for (std::size_t i = 0; i < kept; ++i) {
        pieces.AddUnit(chars[i]);
        pieces.AddPadded<CharTable::kTextPadding>(table.View(segment.Syllables[i]));
      }
    } else {
      pieces.Add(chars, kept);
      for (std::size_t i = 0; i < kept; ++i)
        pieces.AddPadded<CharTable::kTextPadding>(table.View(segment.Syllables[i]));
    }
  });
  std::u16string result = pieces.Take();
  Text.clear();  // only once the result exists: a failure leaves the text
  return result;
}

}  // namespace

std::u16string InlineByWord(const CharTable& table, std::u16string& Text) {
  return Inline<false>(table, Text);
}

std::u16string InlineBySyllable(const CharTable& table, std::u16string& Text) {
  return Inline<true>(table, Text);
}

}  // namespace tolvi
