// The two capital-letter passes and the letter set they share.
//
// Letters that get a capital: a..z, the toned a, e and o (à á ā ǎ, è é ē ě,
// ò ó ō ǒ), which become the capitals with the same tone mark (À Á Ā Ǎ,
// È É Ē Ě, Ò Ó Ō Ǒ), and the script g (U+0261), which becomes G. A capital
// already in the text (A..Z and those twelve toned capitals) is left as it
// is and uses up the pending capital. Every other unit (digits, toned i, u
// and ü, ...) is never changed and leaves the pending capital pending.
// Both passes change single units in place; lengths never change.

#ifndef TOLVI_CONVERT_CAPITALS_H_
#define TOLVI_CONVERT_CAPITALS_H_

#include <cstddef>
#include <string>

namespace tolvi {

// The capital of a letter of the set, or U+0000 for any other unit.
char16_t CapitalOf(char16_t c);
// True for A..Z and the twelve toned capitals that CapitalOf gives.
bool IsCapital(char16_t c);

// The annotated layout's pass over the whole reading line: U+0000
// place-holders become spaces and arm a capital (the second of two U+0000
// too is blanked); a line that begins with four spaces, or a CR LF followed
// by four spaces, arms one; any other CR clears it.
void CapitalizeReadingLine(std::u16string& line);
// The same pass over one line of it, units[0, size), which gives the same
// units as the pass over a whole reading line gives that line. Returns
// false, the units partly changed, when the line holds a CR: the pass over
// the whole line would then decide afresh inside it.
bool CapitalizeReadingLinePiece(char16_t* units, std::size_t size);

// The readings-only pass: a sentence mark (! . ? and their fullwidth forms,
// U+3002) arms a capital, as does an indent (U+0020 or U+3000) at the start
// or right after CR LF; any other CR clears it. It runs the wide form
// below where the processor has it, else the one a unit at a time.
void CapitalizeSentences(std::u16string& result);

// The two forms of CapitalizeSentences over units[0, size), which give the
// same units; both are here for the tests to compare.
namespace capitals_internal {
// One unit at a time: any processor.
void CapitalizeSentencesScalar(char16_t* units, std::size_t size);
// 64 units at a time with AVX-512. Returns false, changing nothing, when
// the build or the processor has no such form.
bool CapitalizeSentencesWide(char16_t* units, std::size_t size);
}  // namespace capitals_internal

}  // namespace tolvi

#endif  // TOLVI_CONVERT_CAPITALS_H_
