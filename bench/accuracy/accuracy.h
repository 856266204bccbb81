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
//
// The dictionary writes the light tone where standard Pinyin does (认识
// rèn shi); the evaluation labels write many of those syllables in a full
// tone (shi2). Such an error, and only such, is counted apart as a
// convention error: a word gives the character a light-tone syllable, the
// label has the same letters in a full tone, and the character's own
// default reading is not itself light (了, 的, 着 are always strict).
//
// The standard-words check converts each word of a list alone, as a user
// would, and compares the result with the list's reading.

#ifndef TOLVI_BENCH_ACCURACY_ACCURACY_H_
#define TOLVI_BENCH_ACCURACY_ACCURACY_H_

#include <cstddef>
#include <iosfwd>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary/char_table.h"

namespace tolvi {
class Pinyin;
}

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
// reading); `in_word`, when given, is set to whether a dictionary word gave
// it. REQUIRES: `table` is loaded and not prepared for a style, or prepared
// for any pair (only trailing spaces and marks differ then, and they are
// removed).
std::u16string SyllableAt(const CharTable& table, std::u16string_view text, std::size_t position,
                          bool* in_word = nullptr);

struct CharScore {
  std::size_t total = 0;
  std::size_t right = 0;           // with tone
  std::size_t right_toneless = 0;  // letters right, tone ignored
  std::size_t convention = 0;      // wrong only by the light-tone convention
  std::map<std::string, std::size_t> given;  // wrong answers by label form
};

struct Score {
  std::size_t total = 0;
  std::size_t right = 0;
  std::size_t right_toneless = 0;
  std::size_t convention = 0;  // right + convention: the convention-aware figure
  std::map<char16_t, CharScore> by_char;
};

Score Measure(const CharTable& table, const std::vector<TestCase>& cases);

// Prints the shares and the `worst` characters with most errors.
void PrintScore(const Score& score, std::size_t worst, std::ostream& out);

struct WordDifference {
  std::string word;      // UTF-8
  std::string expected;  // the list's syllables
  std::string given;     // what ChangeText wrote, trimmed
};

struct WordCheck {
  std::size_t total = 0;
  std::size_t agree = 0;
  std::vector<WordDifference> differing;  // in list order
};

// Converts each word of `words` alone with ChangeText and the pair (1, 2)
// (every syllable by itself, readings only) and compares the syllables with
// the list's. `words` holds one "word TAB syllables" line per word (UTF-8,
// syllables separated by single spaces, lines starting with '#' skipped).
// A capital at the start of the output is compared as its small letter.
// Throws std::runtime_error naming the line of a malformed entry.
WordCheck CheckWords(Pinyin& pinyin, std::string_view words);

// The command line, without the program name:
//   DICT_DIR SENTENCES LABELS [--worst N]
//   --standard-words DICT_DIR WORDS --min PERCENT
// Returns 0; 1 on a failure (reported on `err`), including a standard-words
// share below PERCENT; 2 on a usage error.
int RunAccuracy(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tolvi::accuracy

#endif  // TOLVI_BENCH_ACCURACY_ACCURACY_H_
