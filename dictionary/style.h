// Style preparation: rewrites a table's readings and word syllables in place
// for one selector pair (Flag0, flag1).
//
// PrepareStyle writes the readings of the non-Chinese ranges (blanks, empty
// readings or the characters themselves), brings every reading and syllable
// back to its dictionary form with StripStyleMarks, runs the pair's style
// pass (trailing spaces, dividing apostrophes, the hyphen of four-character
// words) and finally writes the sentence-mark place-holders. The result does
// not depend on the pair prepared before, for dictionary data without marks
// of its own.
//
// Each pass walks the records in signed order (U+8000..U+FFFF, then
// U+0000..U+7FFF) and then the OneCharReadingCodes list, once per entry.
// PrepareStyle gives what StripStyleMarks and then the pair's pass give, in
// fewer walks: each word is stripped and styled in one visit, and only the
// readings are styled in a second walk (after every reading, listed ones
// included, is stripped).

#ifndef TOLVI_DICTIONARY_STYLE_H_
#define TOLVI_DICTIONARY_STYLE_H_

#include <cstdint>
#include <string_view>

#include "dictionary/char_table.h"

namespace tolvi {

// True for the six pairs that name a layout: Flag0 in {0, 1}, flag1 in {0, 1, 2}.
inline bool IsValidPair(std::uint8_t Flag0, std::uint8_t flag1) { return Flag0 <= 1 && flag1 <= 2; }

// Prepares `table` for the pair; does nothing for a pair that names no layout.
// Only memory exhaustion can make it fail, and then the table is partly
// rewritten: preparing again (for any pair) gives a sound table.
void PrepareStyle(CharTable& table, std::uint8_t Flag0, std::uint8_t flag1);

// The passes, each one walk over the table and then the list. Only
// PrepareStyle and tests call them.
void StripStyleMarks(CharTable& table);
void StyleWordsSpaced(CharTable& table);
void StyleWordsUnspaced(CharTable& table);
void StyleSyllablesSpaced(CharTable& table);

// Letter tests of the dividing-mark rule. A syllable ends open when its last
// unit is a, e, i, n, o, u or one of the 32 Pinyin letters of the code page
// 936 row 0xA8A1..0xA8C0 (ā á ǎ à ē é ě è ī í ǐ ì ō ó ǒ ò ū ú ǔ ù ǖ ǘ ǚ ǜ
// ü ê ɑ ḿ ń ň ǹ ɡ); it begins open when its first unit is a, e, i, o, u or
// one of the first 31 of them (without ɡ, U+0261). Empty text is neither.
bool EndsOpen(std::u16string_view syllable);
bool BeginsOpen(std::u16string_view syllable);

}  // namespace tolvi

#endif  // TOLVI_DICTIONARY_STYLE_H_
