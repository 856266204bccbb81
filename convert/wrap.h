// Line wrapping of the annotated layout.

#ifndef TOLVI_CONVERT_WRAP_H_
#define TOLVI_CONVERT_WRAP_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace tolvi {

// Columns of a character-line unit: U+0001..U+02FF are narrow (one column),
// U+0000 and U+0300..U+FFFF wide (two).
inline int ColumnWidth(char16_t c) { return c >= 0x0001 && c <= 0x02FF ? 1 : 2; }

// Splits both lines at CR LF and writes each reading line above its
// character line, joined by CR LF (none after the last line). A pair whose
// reading line is longer than CharNum units is cut into pieces of at most
// CharNum columns, after a space where the reading allows; a wide character
// straddling a cut stays in the piece before it, whose reading piece grows
// by one unit. The last character piece holds all of the rest of its line,
// and a line that one side lacks counts as empty, so no text is ever lost.
// REQUIRES: CharNum >= 1.
std::u16string WrapLinePairs(std::u16string_view reading_line, std::u16string_view character_line,
                             std::int16_t CharNum);

}  // namespace tolvi

#endif  // TOLVI_CONVERT_WRAP_H_
