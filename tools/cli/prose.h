// Readable romanised prose from the readings layout (`--prose`).
//
// The readings layout is the engine's exact output: a space after every
// word, the text's own full-width punctuation, a capital only after a
// sentence mark. This filter rewrites it for reading and printing:
//
//   wǒ ài zhōngguó 。Jīntiān tiānqì hěn hǎo ！  ->  Wǒ ài zhōngguó. Jīntiān tiānqì hěn hǎo!
//
// - The first letter of the text, of each line and of each sentence (after
//   。！？, and after . ! ? followed by a space) is a capital, tone mark kept
//   (ǎ gives Ǎ). Spaces, quotation marks and brackets in front of it are
//   skipped; a digit, a comma or any other character there ends the search.
// - Full-width punctuation becomes its ASCII form. Marks that close (. , !
//   ? : ; and closing quotation marks and brackets) have no space before
//   and one after; marks that open (opening quotation marks and brackets)
//   have one space before and none after; a dash (——) becomes -- with a
//   space on either side; an ellipsis (…… or …) becomes ... like a closing
//   mark. Between two digits, a period, comma or colon adds no space (３．５
//   gives 3.5). ’ between two letters is an apostrophe. Other full-width
//   forms (letters, digits, ＃, ～, ...) become their ASCII forms, and the
//   ideographic space a space.
// - ASCII marks in the text keep the spaces after them, but lose the space
//   the readings layout puts before a closing one (zhōngguó , gives
//   zhōngguó,) and after an opening one.
// - Each run of spaces becomes one space; a line has none at its start or
//   end.
//
// Line breaks (CR, LF or CR LF) are kept as they are, and each line is
// rewritten by itself, so the text may be filtered in pieces cut after line
// breaks.

#ifndef TOLVI_TOOLS_CLI_PROSE_H_
#define TOLVI_TOOLS_CLI_PROSE_H_

#include <string>
#include <string_view>

namespace tolvi::cli {

std::u16string Prose(std::u16string_view readings);

}  // namespace tolvi::cli

#endif  // TOLVI_TOOLS_CLI_PROSE_H_
