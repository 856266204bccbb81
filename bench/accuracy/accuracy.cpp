/*
 * Scores the reading of one marked character per sentence against a gold label or, in a second
 * mode, checks whole words against a list. RunAccuracy picks the mode from its arguments. In the
 * first, ReadTestCases pairs the lines, Measure sends each case through SyllableAt and LabelForm
 * and tallies it, and PrintScore ranks the characters. In the second, RunStandardWords holds the
 * share of agreeing words from CheckWords against a minimum. Malformed input is thrown by the two
 * readers and becomes exit code 1.
 */
#include "bench/accuracy/accuracy.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <sstream>
#include <stdexcept>

#include <tolvi/pinyin.h>

#include "convert/scan.h"
#include "dictionary/reader.h"
#include "tools/dict/text_rules.h"
#include "tools/toolbox/io.h"
#include "tools/toolbox/paths.h"

namespace tolvi::accuracy {

namespace {

constexpr char32_t kMark = 0x2581;

// The views point into `text`, which must outlive them. A final line break adds no line, so
// "a\nb\n" gives two, while a blank line inside is kept as an empty view so that line numbers stay
// those of the file.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// Expects a code point up to U+10FFFF. U+20000 leaves 0x10000 after the subtraction, whose upper
// ten bits, 0x40, give 0xD840 and whose lower ten give 0xDC00.
void AppendUtf16(std::u16string& out, char32_t code) {
  if (code < 0x10000) {
    out.push_back(static_cast<char16_t>(code));
  } else {
    code -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
  }
}

struct Marked {
  char16_t unit;
  char base;
  char tone;
};

// Base 'v' stands for ü, and tone '5' for a letter without a tone mark. LabelForm turns a
// non-ASCII unit that is absent here into "?".
constexpr std::array<Marked, 31> kMarked = {{
    {u'ā', 'a', '1'}, {u'á', 'a', '2'}, {u'ǎ', 'a', '3'}, {u'à', 'a', '4'},
    {u'ē', 'e', '1'}, {u'é', 'e', '2'}, {u'ě', 'e', '3'}, {u'è', 'e', '4'},
    {u'ī', 'i', '1'}, {u'í', 'i', '2'}, {u'ǐ', 'i', '3'}, {u'ì', 'i', '4'},
    {u'ō', 'o', '1'}, {u'ó', 'o', '2'}, {u'ǒ', 'o', '3'}, {u'ò', 'o', '4'},
    {u'ū', 'u', '1'}, {u'ú', 'u', '2'}, {u'ǔ', 'u', '3'}, {u'ù', 'u', '4'},
    {u'ǖ', 'v', '1'}, {u'ǘ', 'v', '2'}, {u'ǚ', 'v', '3'}, {u'ǜ', 'v', '4'},
    {u'ü', 'v', '5'}, {u'ḿ', 'm', '2'}, {u'ń', 'n', '2'}, {u'ň', 'n', '3'},
    {u'ǹ', 'n', '4'}, {u'ế', 'e', '2'}, {u'ề', 'e', '4'},
}};

}  // namespace

std::vector<TestCase> ReadTestCases(std::string_view sentences, std::string_view labels) {
  const std::vector<std::string_view> sentence_lines = SplitLines(sentences);
  const std::vector<std::string_view> label_lines = SplitLines(labels);
  if (sentence_lines.size() != label_lines.size()) {
    throw std::runtime_error(std::to_string(sentence_lines.size()) + " sentences but " +
                             std::to_string(label_lines.size()) + " labels");
  }
  std::vector<TestCase> cases;
  cases.reserve(sentence_lines.size());
  for (std::size_t n = 0; n < sentence_lines.size(); ++n) {
    const std::string where = "sentence " + std::to_string(n + 1) + ": ";
    const std::optional<std::u32string> decoded = dict::DecodeUtf8(sentence_lines[n]);
    if (!decoded) throw std::runtime_error(where + "not valid UTF-8");
    const std::size_t open = decoded->find(kMark);
    const std::size_t close = open == std::u32string::npos ? open : decoded->find(kMark, open + 1);
    // Positions count code points, so a character beyond U+FFFF is still one. Marks at 3 and 5
    // pass; adjacent marks, a longer span or a third mark are refused.
    if (close == std::u32string::npos || close != open + 2 ||
        decoded->find(kMark, close + 1) != std::u32string::npos) {
      throw std::runtime_error(where + "needs exactly one character between two marks");
    }
    TestCase test;
    for (std::size_t i = 0; i < decoded->size(); ++i) {
      // Taken before the character is appended, in UTF-16 units: with marks at 3 and 5 it is 3, or
      // 4 if one earlier character needs a surrogate pair.
      if (i == open + 1) test.position = test.sentence.size();
      if (i != open && i != close) AppendUtf16(test.sentence, (*decoded)[i]);
    }
    test.gold.assign(label_lines[n]);
    if (test.gold.empty()) throw std::runtime_error(where + "empty label");
    cases.push_back(std::move(test));
  }
  return cases;
}

// The tone digit is held back until the end: u"lüè" gathers "l", "u:" and "e", then adds 4, giving
// "lu:e4". An empty syllable gives "5", so the result has at least one character, which Measure
// needs when it cuts off the digit.
std::string LabelForm(std::u16string_view syllable) {
  std::string letters;
  char tone = '5';
  for (const char16_t unit : syllable) {
    if (unit >= u'A' && unit <= u'Z') {
      letters.push_back(static_cast<char>(unit - u'A' + 'a'));
      continue;
    }
    if (unit < 0x80) {
      letters.push_back(static_cast<char>(unit));
      continue;
    }
    const auto found = std::find_if(kMarked.begin(), kMarked.end(),
                                    [unit](const Marked& m) { return m.unit == unit; });
    if (found == kMarked.end()) {
      letters += "?";  // never equal to a label
      continue;
    }
    if (found->base == 'v') {
      letters += "u:";
    } else {
      letters.push_back(found->base);
    }
    // A plain ü carries '5' in the table and must not wipe out a tone found on an earlier letter.
    if (found->tone != '5') tone = found->tone;
  }
  letters.push_back(tone);
  return letters;
}

std::u16string SyllableAt(const CharTable& table, std::u16string_view text, std::size_t position,
                          bool* in_word) {
  std::u16string guarded(text);
  const std::size_t length = AppendGuardUnits(guarded);
  std::u16string found;
  ScanWords(table, guarded.data(), length, [&](const Segment& segment) {
    // Only the segment covering `position` sets the result. For a word starting at 4 with length
    // 2, position 5 takes Syllables[1]; without a syllable list the record's own Reading is used.
    if (position < segment.Start || position >= segment.Start + segment.Length) return;
    found = table.View(segment.Syllables != nullptr ? segment.Syllables[position - segment.Start]
                                                    : segment.Record->Reading);
    if (in_word != nullptr) *in_word = segment.Syllables != nullptr;
  });
  // Style marks: spaces after, a dividing mark or hyphen in front.
  while (!found.empty() && found.back() == u' ') found.pop_back();
  while (!found.empty() && (found.front() == u'\'' || found.front() == u'-')) found.erase(0, 1);
  return found;
}

Score Measure(const CharTable& table, const std::vector<TestCase>& cases) {
  Score score;
  for (const TestCase& test : cases) {
    // Starts as false because SyllableAt leaves it alone when no segment covers the position.
    bool in_word = false;
    const std::string given = LabelForm(SyllableAt(table, test.sentence, test.position, &in_word));
    const char16_t unit = test.sentence[test.position];
    const bool right = given == test.gold;
    // The last character on both sides is the tone digit, so "shi5" and "shi2" both compare as
    // "shi".
    const bool right_toneless =
        given.substr(0, given.size() - 1) == test.gold.substr(0, test.gold.size() - 1);
    const bool light_default = LabelForm(table.View(table[unit].Reading)).back() == '5';
    // Requires !right, so a case is never both right and a convention error, and PrintScore can
    // add the two counts without counting a case twice.
    const bool convention = !right && right_toneless && in_word && given.back() == '5' &&
                            !light_default;
    CharScore& entry = score.by_char[unit];
    ++score.total, ++entry.total;
    if (right) ++score.right, ++entry.right;
    if (right_toneless) ++score.right_toneless, ++entry.right_toneless;
    if (convention) ++score.convention, ++entry.convention;
    // The label is part of the key, as in "shi5 for shi2", because one character can have
    // different gold readings. Light-tone errors are recorded here too.
    if (!right) ++entry.given[given + " for " + test.gold];
  }
  return score;
}

namespace {

// An empty whole gives 0 instead of a division by zero, so an empty word list fails any minimum
// above 0.
double Percent(std::size_t part, std::size_t whole) {
  return whole == 0 ? 0.0 : 100.0 * static_cast<double>(part) / static_cast<double>(whole);
}

std::string Share(std::size_t part, std::size_t whole) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.2f %%", Percent(part, whole));
  return std::string(buffer);
}

}  // namespace

void PrintScore(const Score& score, std::size_t worst, std::ostream& out) {
  out << "polyphones: " << score.total << "\n";
  out << "right with tones:    " << score.right << " (" << Share(score.right, score.total)
      << ")\n";
  out << "right without tones: " << score.right_toneless << " ("
      << Share(score.right_toneless, score.total) << ")\n";
  out << "light tone of a word where the label has a full tone: " << score.convention << "\n";
  out << "right with tones, convention-aware: " << score.right + score.convention << " ("
      << Share(score.right + score.convention, score.total) << ")\n";

  std::vector<std::pair<char16_t, const CharScore*>> chars;
  for (const auto& [unit, entry] : score.by_char) chars.emplace_back(unit, &entry);
  // Ranked by the convention-aware errors; the light-tone ones are shown apart.
  const auto errors = [](const CharScore& entry) {
    // The subtracted counts are disjoint parts of the total, so the unsigned result cannot wrap:
    // 10 cases, 6 right and 3 light-tone leave 1.
    return entry.total - entry.right - entry.convention;
  };
  // The map yields characters in code unit order, and the stable sort keeps that order among equal
  // error counts.
  std::stable_sort(chars.begin(), chars.end(), [&errors](const auto& a, const auto& b) {
    return errors(*a.second) > errors(*b.second);
  });
  if (worst == 0) return;
  out << "worst characters (convention-aware errors/cases, light-tone errors, most frequent "
         "wrong answers):\n";
  for (std::size_t i = 0; i < chars.size() && i < worst; ++i) {
    const CharScore& entry = *chars[i].second;
    // Errors only fall from here on, so the first zero ends the list; a character with light-tone
    // errors alone is not shown.
    if (errors(entry) == 0) break;
    out << "  " << dict::EncodeUtf8(std::u16string_view(&chars[i].first, 1)) << "  "
        << errors(entry) << "/" << entry.total << "  +" << entry.convention << " light";
    std::vector<std::pair<std::string, std::size_t>> given(entry.given.begin(),
                                                           entry.given.end());
    std::stable_sort(given.begin(), given.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    for (std::size_t g = 0; g < given.size() && g < 3; ++g) {
      out << "  " << given[g].first << " x" << given[g].second;
    }
    out << "\n";
  }
}

namespace {

std::string ReadWholeFile(const std::string& path) {
  return toolbox::ReadWholeFile(toolbox::PathFromUtf8(path));
}

// The small letter of a capital that the readings layout may write first:
// A to Z and the toned capitals of Latin-1 and Latin Extended-A and -B.
char16_t SmallLetter(char16_t unit) {
  if (unit >= u'A' && unit <= u'Z') return static_cast<char16_t>(unit + 32);
  if (unit >= 0xC0 && unit <= 0xDD && unit != 0xD7) return static_cast<char16_t>(unit + 32);
  if (unit >= 0x100 && unit <= 0x17F && unit % 2 == 0) return static_cast<char16_t>(unit + 1);
  // Capitals have odd codes in this range, unlike the test above: Ǎ (0x1CD) becomes ǎ (0x1CE).
  if (unit >= 0x1CD && unit <= 0x1DC && unit % 2 == 1) return static_cast<char16_t>(unit + 1);
  return unit;
}

}  // namespace

WordCheck CheckWords(Pinyin& pinyin, std::string_view words) {
  WordCheck check;
  const std::vector<std::string_view> lines = SplitLines(words);
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::string_view line = lines[n];
    if (line.empty() || line.front() == '#') continue;
    const std::size_t tab = line.find('\t');
    const std::optional<std::u32string> word =
        dict::DecodeUtf8(tab == std::string_view::npos ? line : line.substr(0, tab));
    // Also guards line.substr(tab + 1) below: without a tab, npos + 1 wraps to 0 and the whole
    // line would pass as the expected syllables.
    if (tab == std::string_view::npos || !word || word->empty()) {
      throw std::runtime_error("standard words, line " + std::to_string(n + 1) +
                               ": needs a word, a tab and its syllables");
    }
    std::u16string text;
    for (const char32_t code : *word) AppendUtf16(text, code);
    // ChangeText changes its argument, so each word gets a fresh string. A missing result is
    // compared as an empty reading.
    const std::optional<std::u16string> output = pinyin.ChangeText(text, 1, 2);
    std::u16string given = output.value_or(u"");
    while (!given.empty() && given.back() == u' ') given.pop_back();
    if (!given.empty()) given[0] = SmallLetter(given[0]);
    ++check.total;
    const std::string expected(line.substr(tab + 1));
    const std::string written = dict::EncodeUtf8(given);
    if (written == expected) {
      ++check.agree;
    } else {
      check.differing.push_back({std::string(line.substr(0, tab)), expected, written});
    }
  }
  return check;
}

namespace {

// Indexes `args` unchecked, so it relies on RunAccuracy having verified that there are five.
int RunStandardWords(const std::vector<std::string>& args, double minimum, std::ostream& out) {
  Pinyin pinyin(args[1]);
  const WordCheck check = CheckWords(pinyin, ReadWholeFile(args[2]));
  for (const WordDifference& difference : check.differing) {
    out << difference.word << "\t" << difference.expected << "\tgiven: " << difference.given
        << "\n";
  }
  out << "standard words: " << check.total << ", read as the list writes them: " << check.agree
      << " (" << Share(check.agree, check.total) << "), differing: " << check.differing.size()
      << "\n";
  // Compares the unrounded share, and equality passes: 199 of 200 meets 99.5, while 99999 of
  // 100000 prints as "100.00 %" but fails a minimum of 100.
  if (Percent(check.agree, check.total) < minimum) {
    out << "standard words: below the required " << args[4] << " %\n";
    return 1;
  }
  return 0;
}

}  // namespace

int RunAccuracy(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  constexpr const char* kUsage =
      "usage: tolvi-accuracy DICT_DIR SENTENCES LABELS [--worst N]\n"
      "       tolvi-accuracy --standard-words DICT_DIR WORDS --min PERCENT\n";
  if (!args.empty() && args[0] == "--standard-words") {
    char* end = nullptr;
    const double minimum = args.size() == 5 ? std::strtod(args[4].c_str(), &end) : 0.0;
    // The count is tested first because args[4] and `end` are usable only with five arguments. The
    // `end` tests reject "" and "95x", and the negated range test also rejects NaN, which fails
    // both comparisons.
    if (args.size() != 5 || args[3] != "--min" || end == args[4].c_str() || *end != '\0' ||
        !(minimum >= 0.0 && minimum <= 100.0)) {
      err << kUsage;
      return 2;
    }
    try {
      return RunStandardWords(args, minimum, out);
    } catch (const std::exception& error) {
      err << "tolvi-accuracy: " << error.what() << "\n";
      return 1;
    }
  }
  std::size_t worst = 20;
  if (args.size() == 5 && args[3] == "--worst") {
    worst = static_cast<std::size_t>(std::stoul(args[4]));
  } else if (args.size() != 3) {
    err << kUsage;
    return 2;
  }
  try {
    // The file texts are temporaries that die with this statement, which works because
    // ReadTestCases copies what it keeps.
    const std::vector<TestCase> cases =
        ReadTestCases(ReadWholeFile(args[1]), ReadWholeFile(args[2]));
    CharTable table;
    LoadDictionaries(args[0], table);
    PrintScore(Measure(table, cases), worst, out);
  } catch (const std::exception& error) {
    err << "tolvi-accuracy: " << error.what() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace tolvi::accuracy
