// Readings-only output (flag1 = 2): every word replaced by its syllables and
// every other character by its reading, then sentence capitals.

#ifndef TOLVI_CONVERT_READINGS_H_
#define TOLVI_CONVERT_READINGS_H_

#include <string>

#include "dictionary/char_table.h"

namespace tolvi {

// REQUIRES: `table` prepared for (0, 2) or (1, 2) respectively. Both append
// the two guard units to `Text` and leave them there.
// ReadingsByWord keeps a word's last syllable even when it begins with a
// space; ReadingsBySyllable leaves such a syllable out. A character without
// a dictionary reading is written as itself.
std::u16string ReadingsByWord(const CharTable& table, std::u16string& Text);
std::u16string ReadingsBySyllable(const CharTable& table, std::u16string& Text);

}  // namespace tolvi

#endif  // TOLVI_CONVERT_READINGS_H_
