#include "convert/readings.h"

#include "convert/capitals.h"
#include "convert/composed.h"
#include "convert/output.h"
#include "convert/scan.h"

namespace tolvi {

namespace {

std::u16string Readings(const CharTable& table, std::u16string& Text, std::uint8_t Flag0) {
  const std::size_t length = AppendGuardUnits(Text);
  if (length == 0) return std::u16string();
  // Readings run to five or six units a character, spaces included.
  OutputBuffer out(6 * length);
  // What each piece writes (a word's syllables, a reading, or a character
  // the dictionary gives none standing for itself) is composed in the table.
  WriteComposed(table, Flag0, 2, Text.data(), length, out);
  std::u16string result = out.Take();
  CapitalizeSentences(result);
  return result;
}

}  // namespace

std::u16string ReadingsByWord(const CharTable& table, std::u16string& Text) {
  return Readings(table, Text, 0);
}

std::u16string ReadingsBySyllable(const CharTable& table, std::u16string& Text) {
  return Readings(table, Text, 1);
}

}  // namespace tolvi
