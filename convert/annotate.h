// Annotated layout (flag1 = 0): a reading line above each character line,
// every reading centred over its characters, wrapped at CharNum columns.

#ifndef TOLVI_CONVERT_ANNOTATE_H_
#define TOLVI_CONVERT_ANNOTATE_H_

#include <cstdint>
#include <string>

#include "dictionary/char_table.h"

namespace tolvi {

// When the table's outputs are composed for the pair (ComposeAnnotatedOutputs,
// dictionary/outputs.h) the line-by-line path moves each piece's two
// composed records, found by the block scan, instead of centring its
// characters: about a third less time. Composing costs about 2 to 3.5 ms
// with the shipped dictionary, which that saves over roughly a million
// units, so an instance composes once it has converted this many units in
// the layout since its last preparation: a short conversion, and a change
// of pair, never pay for it.
inline constexpr std::uint64_t kComposeAnnotatedAfterUnits = std::uint64_t{1} << 20;

// REQUIRES: `table` prepared for (0, 0) or (1, 0) respectively; CharNum > 10.
// AnnotateByWord centres a word's characters as one block under its joined
// syllables and leaves `Text` holding the text and two guard units;
// AnnotateBySyllable centres each character under its own syllable and
// leaves `Text` holding the character line before wrapping.
std::u16string AnnotateByWord(const CharTable& table, std::u16string& Text, std::int16_t CharNum);
std::u16string AnnotateBySyllable(const CharTable& table, std::u16string& Text,
                                  std::int16_t CharNum);

// The same results by the steps of the layout's rules: the reading and
// character lines of the whole text, the capital pass over the reading
// line, then WrapLinePairs. The two functions above write the result line
// by line instead and come here only for texts or tables where that could
// differ (a CR without LF, a word or a reading holding a line break); tests
// compare the two.
std::u16string AnnotateWholeText(const CharTable& table, std::u16string& Text,
                                 std::int16_t CharNum, bool by_syllable);

}  // namespace tolvi

#endif  // TOLVI_CONVERT_ANNOTATE_H_
