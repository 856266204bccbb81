// Inline output (flag1 = 1): the text with readings written in after its
// characters.

#ifndef TOLVI_CONVERT_INLINE_H_
#define TOLVI_CONVERT_INLINE_H_

#include <string>

#include "dictionary/char_table.h"

namespace tolvi {

// REQUIRES: `table` prepared for (0, 1) or (1, 1) respectively.
// InlineByWord writes a word's characters and then its syllables;
// InlineBySyllable writes each character followed by its syllable. A word
// whose last syllable begins with a space loses its last character and that
// syllable. A single character is followed by its reading; a surrogate
// code unit without a dictionary reading by nothing, so a pair stays whole.
// Both leave `Text` empty, or holding the two guard units if it was empty.
std::u16string InlineByWord(const CharTable& table, std::u16string& Text);
std::u16string InlineBySyllable(const CharTable& table, std::u16string& Text);

}  // namespace tolvi

#endif  // TOLVI_CONVERT_INLINE_H_
