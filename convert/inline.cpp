#include "convert/inline.h"

#include "convert/composed.h"
#include "convert/output.h"
#include "convert/scan.h"

namespace tolvi {

namespace {

std::u16string Inline(const CharTable& table, std::u16string& Text, std::uint8_t Flag0) {
  const std::size_t length = AppendGuardUnits(Text);
  if (length == 0) return std::u16string();
  // A character and its reading: six or seven units.
  OutputBuffer pieces(7 * length);
  // What each piece writes (characters and syllables, a character and its
  // reading) is composed in the table.
  WriteComposed(table, Flag0, 1, Text.data(), length, pieces);
  std::u16string result = pieces.Take();
  Text.clear();  // only once the result exists: a failure leaves the text
  return result;
}

}  // namespace

std::u16string InlineByWord(const CharTable& table, std::u16string& Text) {
  return Inline(table, Text, 0);
}

std::u16string InlineBySyllable(const CharTable& table, std::u16string& Text) {
  return Inline(table, Text, 1);
}

}  // namespace tolvi
