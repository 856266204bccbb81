// The composed outputs of the readings and inline layouts (PreparedOutputs
// in char_table.h), written by the style preparation once the table's
// readings and syllables are styled for the pair, and those of the
// annotated layout, written on request.
//
// What each piece writes:
//   readings, a unit alone: its reading, or the unit itself where the
//     dictionary gives none (Hangul, private use, surrogate halves...);
//   readings, a word: its syllables, in (1, 2) without a last one that
//     begins with a space;
//   inline, a unit alone: the unit, then its reading, except that a
//     surrogate half without a reading gets none (blanks between the two
//     halves would split the pair);
//   inline, a word: without a last character whose syllable begins with a
//     space, the characters then the syllables (Flag0 0), or each
//     character followed by its syllable (Flag0 1).
// A word's characters are its WordChars: a word only ever matches text
// that holds exactly those units.

#ifndef TOLVI_DICTIONARY_OUTPUTS_H_
#define TOLVI_DICTIONARY_OUTPUTS_H_

#include <cstddef>
#include <cstdint>

#include "dictionary/char_table.h"

namespace tolvi {

// The spaces before and after k characters set under a reading of
// `reading_units` columns in the annotated layout's character line: each
// character counts two columns, and the surplus is shared, the odd space
// going after the characters.
struct Centring {
  std::size_t before = 0;
  std::size_t after = 0;
};
inline Centring CentringOf(std::size_t k, std::size_t reading_units) {
  if (reading_units <= 2 * k) return {};
  const std::size_t surplus = reading_units - 2 * k;
  return {surplus / 2, surplus - surplus / 2};
}

// Composes table.Outputs for (Flag0, flag1) when flag1 is 1 or 2 and the
// pair names a layout; empties them otherwise.
void ComposeOutputs(CharTable& table, std::uint8_t Flag0, std::uint8_t flag1);

// Composes table.Outputs for the annotated layout of Flag0 (flag1 0), over
// a table prepared for that pair: each unit's reading and the unit centred
// under it, and each word entry's reading-line text and its characters
// centred under it, as that layout writes them. Not part of the style
// preparation: composing takes longer than the preparation itself and
// pays only over long texts (convert/annotate.h says when an instance
// composes them).
void ComposeAnnotatedOutputs(CharTable& table, std::uint8_t Flag0);

// Flag of a composed annotated reading (in `units` and `words`) whose text
// holds a U+0000 place-holder or a CR: the only units that the capital
// pass over a reading line acts on while no capital is pending.
inline constexpr std::uint16_t kArmingReading = 4;

}  // namespace tolvi

#endif  // TOLVI_DICTIONARY_OUTPUTS_H_
