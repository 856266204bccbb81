// The composed outputs of the readings and inline layouts (PreparedOutputs
// in char_table.h), written by the style preparation once the table's
// readings and syllables are styled for the pair.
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

#include <cstdint>

#include "dictionary/char_table.h"

namespace tolvi {

// Composes table.Outputs for (Flag0, flag1) when flag1 is 1 or 2 and the
// pair names a layout; empties them otherwise.
void ComposeOutputs(CharTable& table, std::uint8_t Flag0, std::uint8_t flag1);

}  // namespace tolvi

#endif  // TOLVI_DICTIONARY_OUTPUTS_H_
