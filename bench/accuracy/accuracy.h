// tolvi-accuracy: how often the engine reads the polyphonic character of a
// test sentence right.
//
// Input, in the format of the polyphone evaluation sets: a sentences file
// (UTF-8, one sentence per line, the polyphonic character wrapped in U+2581
// on both sides) and a labels file (line N: the gold reading of sentence N,
// letters and a tone digit 1 to 5, 5 for the neutral tone, ü as "u:").
//
// Each sentence is converted without its marks by forward maximum matching
// over a loaded dictionary, exactly as ChangeText does for every pair; the
// syllable that the engine gives the marked character is turned into the
// label form (tone digit, "u:") and compared with the gold reading.

#ifndef TOLVI_BENCH_ACCURACY_ACCURACY_H_
#define TOLVI_BENCH_ACCURACY_ACCURACY_H_

#include <cstddef>
#include <iosfwd>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary/char_table.h"

namespace tolvi::accuracy {

struct TestCase {
  std::u16string sentence;  // without the marks
  std::size_t position;     // of the polyphonic character, in code units
  std::string gold;         // as in the labels file, e.g. "lu:4"
};

// Pairs the lines of the two files. Throws std::runtime_error naming the
// line when a sentence lacks its two marks around exactly one character, a
// line is not valid UTF-8, or the files have different numbers of lines.
std::vector<TestCase> ReadTestCases(std::string_view sentences, std::string_view labels);

// A dictionary syllable in label form: "lǜ" -> "lu:4", "le" -> "le5",
// "Zhōng" -> "zhong1". Unknown letters are kept, so a wrong reading never
// turns into a right one.
std::string LabelForm(std::u16string_view syllable);

// The syllable that forward maximum matching gives the code unit at
// `position` of `text`, trimmed of spaces ("" when the character has no
// reading). REQUIRES: `table` is loaded and not prepared for a style, or
// prepared for any pair (only trailing spaces and marks differ then, and
// they are removed).
std::u16string SyllableAt(const CharTable& table, std::u16string_view text, std::size_t position);

struct CharScore {
  std::size_t total = 0;
  std::size_t right = 0;           // with tone
  std::size_t right_toneless = 0;  // letters right, tone ignored
  std::map<std::string, std::size_t> given;  // wrong answers by label form
};

struct Score {
  std::size_t total = 0;
  std::size_t right = 0;
  std::size_t right_toneless = 0;
  std::map<char16_t, CharScore> by_char;
};

Score Measure(const CharTable& table, const std::vector<TestCase>& cases);

// Prints the shares and the `worst` characters with most errors.
void PrintScore(const Score& score, std::size_t worst, std::ostream& out);

// The command line, without the program name:
//   DICT_DIR SENTENCES LABELS [--worst N]
// Returns 0, or 1 on a failure (reported on `err`), 2 on a usage error.
int RunAccuracy(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tolvi::accuracy

#endif  // TOLVI_BENCH_ACCURACY_ACCURACY_H_
