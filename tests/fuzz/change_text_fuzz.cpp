// ChangeText on a small dictionary, fed arbitrary text, selector bytes and
// CharNum values. Checked on every call:
//   - a valid pair returns a string, any other pair the Empty result;
//   - what the caller's Text holds afterwards, per pair;
//   - CharNum keeps only values above 10;
//   - converting the text line by line (split at CR LF, results joined with
//     CR LF) gives the whole text's result, the command line relies on it;
//   - the dictionary has no marks of its own, so an instance that went
//     through any sequence of pairs converts exactly like one prepared only
//     for the last pair;
//   - across the layouts, on every input: the inline and readings layouts
//     keep well-formed UTF-16 well-formed and lose no unit of the text that
//     they are to keep (all of it inline; in the readings layouts every unit
//     that is not the dictionary's and whose case the capitals pass leaves
//     alone); the inline and readings layouts of one Flag0 carry the same
//     tone marks, whatever the case the capitals pass gives them; the two
//     readings layouts differ only in spaces, apostrophes and hyphens.
//     Where the text holds no letter of the capital set and no capital,
//     the readings layouts' capitals are those their rules give. The
//     annotated layouts give pairs of lines, none of whose reading lines
//     is longer than CharNum + 1 (a wide character at a cut adds one). The
//     dictionary's syllables never begin with a space, so no layout drops a
//     word's last character.
//
// Every layout is checked on instances that only ever see one pair, kept
// from one input to the next, so an ordinary input prepares nothing and
// costs only its conversions. Every 16th input also runs its pairs through
// one more instance that serves all inputs, so its history runs through the
// whole session and meets every table state; a finding prints the last
// pairs it was given, since replaying that input alone starts from another
// history. A pair change rewrites the whole 65,536-record table, which
// costs a few hundred ordinary inputs under the sanitizers, and a schedule
// by count (not by an input byte the fuzzer could learn to set) keeps that
// cost bounded.
//
// Input layout: 2 bytes CharNum (little-endian, any value), 1 byte whose
// low two bits give the number of calls (1 to 4), 2 bytes selector pair per
// call, then the text. Each text byte below 0x40 picks one of 64 units the
// dictionary cares about; any other byte is followed by two bytes of a raw
// UTF-16LE unit, so every text is reachable. A selector byte of 0x80 or
// more is used as is; a lower one is taken modulo 3, which keeps valid
// pairs common.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tolvi/pinyin.h>

#include "tests/dictionary_fixture.h"
#include "tests/fuzz/fuzz_check.h"

namespace tolvi {
namespace {

using fixtures::DictionarySpec;
using fixtures::FixtureDictionary;
using fixtures::Show;
using fuzz::Fail;

// No syllable begins with "'" or "-", ends in a space, begins with a space
// or has more than ten units, so every preparation undoes the last one
// exactly. One-unit readings: U+554A twice (listed twice), U+5443, "!" and
// U+FF01 (listed, in ranges the preparation writes). A word starts with
// "A" and one with U+3007, outside the Chinese ranges; one word has an
// empty last syllable; U+9AD4 lies above U+8000.
const DictionarySpec& Tables() {
  static const DictionarySpec tables{
      .char_lines = {u"中zhōng", u"国guó", u"人rén", u"民mín", u"我wǒ", u"们men", u"爱ài",
                     u"你nǐ", u"好hǎo", u"一yī", u"二èr", u"三sān", u"四sì", u"天tiān",
                     u"安ān", u"门mén", u"西xī", u"北běi", u"京jīng", u"大dà", u"学xué",
                     u"生shēng", u"花huā", u"儿ér", u"文wén", u"體tǐ", u"啊a", u"呃e", u"啊a",
                     u"!a", u"\uFF01b", u"\u3007líng", u"了 le", u"的de comment"},
      .bi_lines = {u"中国,zhōng,guó#中文,zhōng,wén", u"西安,xī,ān", u"天安,tiān,ān",
                   u"我们,wǒ,men", u"花儿,huā,ér", u"北京,běi,jīng", u"大学,dà,xué#大人,dà,rén",
                   u"\u3007一,líng,yī", u"A中,ei,zhōng", u"啊啊,a,a", u"生人,shēng,",
                   u"爱你,ài,nǐ", u"體一,tǐ,yī"},
      .tri_lines = {u"中国人,zhōng,guó,rén", u"天安门,tiān,ān,mén", u"一二三,yī,èr,sān",
                    u"大学生,dà,xué,shēng", u"啊呃啊,a,e,a"},
      .quad_lines = {u"一二三四,yī,èr,sān,sì", u"中国人民,zhōng,guó,rén,mín",
                     u"西安北京,xī,ān,běi,jīng", u"爱爱爱爱,ài,ài,ài,ài"}};
  return tables;
}

// The units a text byte below 0x40 stands for.
constexpr char16_t kAlphabet[64] = {
    u'中', u'国', u'人', u'民', u'我', u'们', u'爱', u'你', u'好', u'一', u'二', u'三', u'四',
    u'天', u'安', u'门', u'西', u'北', u'京', u'大', u'学', u'生', u'花', u'儿', u'文', u'體',
    u'啊', u'呃', u'了', u'的', u'\u3007', u'A', u'\r', u'\n', u'\r', u'\n', u' ', u'!', u'.',
    u'?', u'\uFF01', u'\uFF1F', u'\u3002', u'a', u'g', u'0', u'\'', u'-', u'\t', u'\0',
    u'\u3000', u'\uFF21', char16_t{0xD83D}, char16_t{0xDE00}, u'\u0300', u'\u33FF', u'\u3400', u'\uFEFF',
    u'\uFF00', u'\uFFFF', u'\u00E0', u'\u0261', u'\u02FF', u'\u001F'};

bool IsValidPair(std::uint8_t Flag0, std::uint8_t flag1) { return Flag0 <= 1 && flag1 <= 2; }

int PairIndex(std::uint8_t Flag0, std::uint8_t flag1) { return 3 * Flag0 + flag1; }

std::string Describe(std::uint8_t Flag0, std::uint8_t flag1, const std::u16string& text) {
  return "pair (" + std::to_string(Flag0) + ", " + std::to_string(flag1) + "), text " + Show(text);
}

std::u16string WithoutSpaces(std::u16string_view text) {
  std::u16string out;
  for (char16_t c : text) {
    if (c != u' ') out += c;
  }
  return out;
}

struct Instances {
  FixtureDictionary dictionary{Tables()};
  // The instance that goes through every sequence of pairs, and the last
  // pairs it was given.
  Pinyin pinyin{dictionary.path()};
  std::string history;
  std::uint64_t inputs = 0;  // inputs run so far
  // reference[PairIndex(f0, f1)] only ever converts with that one pair, so
  // its table is always that of a fresh instance prepared for it.
  std::vector<std::unique_ptr<Pinyin>> reference;
  // Only ever given pairs that name no layout.
  Pinyin no_layout{dictionary.path()};
  Instances() {
    for (int i = 0; i < 6; ++i) reference.push_back(std::make_unique<Pinyin>(dictionary.path()));
  }
};

Instances& Shared() {
  static Instances* instances = new Instances();  // lives until the process ends
  return *instances;
}

// What ChangeText must leave in the caller's Text, for the pairs where that
// can be told from the input alone.
void CheckTextAfter(std::uint8_t Flag0, std::uint8_t flag1, const std::u16string& input,
                    const std::u16string& after) {
  const std::u16string guards(2, u'\0');
  const std::string what = Describe(Flag0, flag1, input) + ", Text afterwards " + Show(after);
  if (!IsValidPair(Flag0, flag1)) {
    if (after != input) Fail("a pair naming no layout changed Text: " + what);
    return;
  }
  if (input.empty()) {
    if (after != guards) Fail("an empty Text must end as two U+0000: " + what);
    return;
  }
  if (flag1 == 1) {
    if (!after.empty()) Fail("the inline layouts must leave Text empty: " + what);
    return;
  }
  if (Flag0 == 1 && flag1 == 0) {
    // The unwrapped character line: every character of the text, in order,
    // with centring spaces around them (no last syllable of this
    // dictionary begins with a space, so none is dropped).
    if (WithoutSpaces(after) != WithoutSpaces(input)) {
      Fail("the character line must hold the text's characters: " + what);
    }
    return;
  }
  if (after != input + guards) Fail("Text must be the text and two U+0000: " + what);
}

// Converts each CR LF separated line of `text` on its own and joins the
// results as the command line does. An empty line inside a text is, in the
// annotated layout, an empty reading line over an empty character line.
std::u16string ConvertLineByLine(Pinyin& pinyin, const std::u16string& text, std::uint8_t Flag0,
                                 std::uint8_t flag1) {
  std::u16string joined;
  std::size_t start = 0;
  for (bool first = true;; first = false) {
    const std::size_t end = text.find(u"\r\n", start);
    std::u16string line = text.substr(start, end == std::u16string::npos ? end : end - start);
    if (!first) joined += u"\r\n";
    if (line.empty() && flag1 == 0 && text.size() > 0) joined += u"\r\n";
    joined += *pinyin.ChangeText(line, Flag0, flag1);
    if (end == std::u16string::npos) break;
    start = end + 2;
  }
  return joined;
}

// Keeps the last pairs (about 30) in `history`, oldest first.
void RememberPair(std::string& history, std::uint8_t Flag0, std::uint8_t flag1) {
  history += "(" + std::to_string(Flag0) + "," + std::to_string(flag1) + ")";
  constexpr std::size_t kKeep = 256;
  if (history.size() > kKeep) history.erase(0, history.find('(', history.size() - kKeep));
}

std::uint8_t Selector(std::uint8_t byte) {
  return byte >= 0x80 ? byte : static_cast<std::uint8_t>(byte % 3);
}

// --- Checks across the layouts ---

// Units the dictionary gives a reading or puts in a word: the readings
// layouts write them as readings, so they need not appear.
const std::u16string& DictionaryUnits() {
  static const std::u16string units = [] {
    std::u16string all;
    for (const std::u16string& line : Tables().char_lines) all += line.substr(0, 1);
    for (const auto* lines : {&Tables().bi_lines, &Tables().tri_lines, &Tables().quad_lines}) {
      for (const std::u16string& line : *lines) all += line;  // more than the words: harmless
    }
    return all;
  }();
  return units;
}

// Lower-case and toned letters, which the capitals pass may change.
bool MayChangeCase(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= 0x00C0 && c <= 0x02FF) || (c >= 0x1E00 && c <= 0x1EFF);
}

bool IsWellFormed(std::u16string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool high = text[i] >= 0xD800 && text[i] <= 0xDBFF;
    const bool low = text[i] >= 0xDC00 && text[i] <= 0xDFFF;
    if (low) return false;
    if (high) {
      if (i + 1 == text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
      ++i;
    }
  }
  return true;
}

// Whether `kept` appears in `result` in order, other units in between.
bool IsSubsequence(std::u16string_view kept, std::u16string_view result) {
  std::size_t at = 0;
  for (const char16_t c : result) {
    if (at < kept.size() && c == kept[at]) ++at;
  }
  return at == kept.size();
}

// The toned letters of a text, each counted once under its lower-case form
// (a capital keeps its tone mark).
std::u16string Tones(std::u16string_view text) {
  static constexpr std::u16string_view kLower = u"āáǎàēéěèīíǐìōóǒòūúǔùǖǘǚǜḿńňǹ";
  static constexpr std::u16string_view kUpper = u"ĀÁǍÀĒÉĚÈĪÍǏÌŌÓǑÒŪÚǓÙǕǗǙǛḾŃŇǸ";
  std::u16string tones;
  for (const char16_t c : text) {
    if (kLower.find(c) != std::u16string_view::npos) {
      tones += c;
    } else if (const std::size_t i = kUpper.find(c); i != std::u16string_view::npos) {
      tones += kLower[i];
    }
  }
  return tones;
}

std::u16string Without(std::u16string_view text, std::u16string_view units) {
  std::u16string out;
  for (const char16_t c : text) {
    if (units.find(c) == std::u16string_view::npos) out += c;
  }
  return out;
}

// The capital letter set: a to z, the toned a, e and o, and the script g.
constexpr std::u16string_view kSmall = u"àáāǎèéēěòóōǒɡ";
constexpr std::u16string_view kCapital = u"ÀÁĀǍÈÉĒĚÒÓŌǑG";
bool IsSetLetter(char16_t c) {
  return (c >= u'a' && c <= u'z') || kSmall.find(c) != std::u16string_view::npos;
}
bool IsCapital(char16_t c) {
  return (c >= u'A' && c <= u'Z') || kCapital.find(c) != std::u16string_view::npos;
}

// The sentence capitals of the readings layouts, written from their rules:
// a capital is due at the start after an indent, after a sentence mark, and
// after CR LF and an indent; the next letter of the set takes it (a toned
// one keeps its tone mark), and a capital letter already there uses it up.
std::u16string CapitalizeSentences(std::u16string text) {
  const auto indent = [&](std::size_t p) {
    return p < text.size() && (text[p] == u' ' || text[p] == u'\u3000');
  };
  bool next = indent(0);
  for (std::size_t p = 0; p < text.size(); ++p) {
    const char16_t c = text[p];
    if (c == u'\r') {
      next = p + 1 < text.size() && text[p + 1] == u'\n' && indent(p + 2);
    } else if (std::u16string_view(u"!.?\uFF01\uFF1F\u3002").find(c) != std::u16string_view::npos) {
      next = true;
    } else if (IsSetLetter(c)) {
      if (next) {
        text[p] = c <= u'z' ? static_cast<char16_t>(c - 32) : kCapital[kSmall.find(c)];
      }
      next = false;
    } else if (IsCapital(c)) {
      next = false;
    }
  }
  return text;
}

// The result with every capital made small again: what the readings layouts
// give before their capitals pass, when neither the text nor the dictionary
// holds a capital.
std::u16string Uncapitalized(std::u16string text) {
  for (char16_t& c : text) {
    if (c >= u'A' && c <= u'Z') {
      c = static_cast<char16_t>(c + 32);
    } else if (const std::size_t i = kCapital.find(c); i != std::u16string_view::npos) {
      c = kSmall[i];
    }
  }
  return text;
}

// `results[PairIndex(f0, f1)]`: the text converted in each of the six layouts.
void CheckAcrossLayouts(const std::u16string& text, const std::array<std::u16string, 6>& results,
                        std::int16_t char_num) {
  const auto what = [&](int pair) { return Describe(static_cast<std::uint8_t>(pair / 3),
                                                    static_cast<std::uint8_t>(pair % 3), text); };
  std::u16string kept_by_readings;
  for (const char16_t c : text) {
    if (!MayChangeCase(c) && DictionaryUnits().find(c) == std::u16string::npos) {
      kept_by_readings += c;
    }
  }
  const bool well_formed = IsWellFormed(text);
  for (const int pair : {1, 4, 2, 5}) {
    const std::u16string& result = results[static_cast<std::size_t>(pair)];
    if (well_formed && !IsWellFormed(result)) {
      Fail("well-formed UTF-16 made ill-formed: " + what(pair) + ", result " + Show(result));
    }
    const bool inline_layout = pair % 3 == 1;
    if (!IsSubsequence(inline_layout ? text : kept_by_readings, result)) {
      Fail("a unit of the text is lost: " + what(pair) + ", result " + Show(result));
    }
  }
  for (const int flag0 : {0, 1}) {
    const std::u16string& inline_result = results[static_cast<std::size_t>(3 * flag0 + 1)];
    const std::u16string& readings_result = results[static_cast<std::size_t>(3 * flag0 + 2)];
    if (Tones(inline_result) != Tones(readings_result)) {
      Fail("the inline and readings layouts carry different tone marks: " + what(3 * flag0 + 2) +
           ", inline " + Show(inline_result) + ", readings " + Show(readings_result));
    }
  }
  for (const int pair : {0, 3}) {
    if (text.empty()) break;  // an empty text gives an empty result, no lines
    const std::u16string& result = results[static_cast<std::size_t>(pair)];
    std::vector<std::u16string_view> lines;
    for (std::size_t start = 0;;) {
      const std::size_t end = result.find(u"\r\n", start);
      lines.push_back(std::u16string_view(result).substr(start, end - start));
      if (end == std::u16string::npos) break;
      start = end + 2;
    }
    if (lines.size() % 2 != 0) {
      Fail("an odd number of lines in the annotated layout: " + what(pair) + ", result " +
           Show(result));
    }
    for (std::size_t i = 0; i < lines.size(); i += 2) {
      if (lines[i].size() > static_cast<std::size_t>(char_num) + 1) {
        Fail("a reading line longer than CharNum + 1 (" + std::to_string(char_num) + "): " +
             what(pair) + ", result " + Show(result));
      }
    }
  }
  // The dictionary's readings hold no capital and no script g, so without
  // letters of the set or capitals in the text every capital of a readings
  // result is the pass's own.
  const bool letter_free = std::none_of(text.begin(), text.end(), [](char16_t c) {
    return IsSetLetter(c) || IsCapital(c);
  });
  for (const int pair : {2, 5}) {
    const std::u16string& result = results[static_cast<std::size_t>(pair)];
    if (letter_free && CapitalizeSentences(Uncapitalized(result)) != result) {
      Fail("sentence capitals differ from their rules: " + what(pair) + ", result " +
           Show(result) + ", by the rules " + Show(CapitalizeSentences(Uncapitalized(result))));
    }
  }
  if (Without(results[2], u" '-") != Without(results[5], u" '-")) {
    Fail("the readings layouts differ in more than spaces and marks: " + what(2) + ", (0, 2) " +
         Show(results[2]) + ", (1, 2) " + Show(results[5]));
  }
}

}  // namespace
}  // namespace tolvi

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tolvi;
  using fuzz::Fail;
  if (size < 3) return 0;
  Instances& shared = Shared();
  const auto char_num = static_cast<std::int16_t>(data[0] | (data[1] << 8));
  const std::size_t calls = 1 + data[2] % 4;
  std::size_t at = 3;
  std::vector<std::pair<std::uint8_t, std::uint8_t>> pairs;
  for (std::size_t i = 0; i < calls && at + 1 < size; ++i, at += 2) {
    pairs.emplace_back(Selector(data[at]), Selector(data[at + 1]));
  }
  if (pairs.empty()) return 0;
  std::u16string text;
  while (at < size) {
    const std::uint8_t byte = data[at++];
    if (byte < 0x40) {
      text += kAlphabet[byte];
    } else if (at + 1 < size) {
      text += static_cast<char16_t>(data[at] | (data[at + 1] << 8));
      at += 2;
    } else {
      break;
    }
  }

  Pinyin& pinyin = shared.pinyin;
  const std::int16_t char_num_before = pinyin.CharNum();
  pinyin.CharNum(char_num);
  const std::int16_t expected_char_num = char_num > 10 ? char_num : char_num_before;
  if (pinyin.CharNum() != expected_char_num) {
    Fail("CharNum " + std::to_string(char_num_before) + ", then CharNum(" +
         std::to_string(char_num) + ") left " + std::to_string(pinyin.CharNum()));
  }

  // Every layout, on the instances that keep their pair.
  std::array<std::u16string, 6> results;
  for (int pair = 0; pair < 6; ++pair) {
    Pinyin& fixed = *shared.reference[static_cast<std::size_t>(pair)];
    fixed.CharNum(expected_char_num);
    std::u16string copy = text;
    results[static_cast<std::size_t>(pair)] =
        *fixed.ChangeText(copy, static_cast<std::uint8_t>(pair / 3), static_cast<std::uint8_t>(pair % 3));
  }
  CheckAcrossLayouts(text, results, expected_char_num);

  // Every 16th input also runs its pairs through the instance with a
  // history; all of them check the layouts on instances that never change
  // their pair.
  const bool through_history = ++shared.inputs % 16 == 0;
  for (const auto& [Flag0, flag1] : pairs) {
    const bool valid = IsValidPair(Flag0, flag1);
    Pinyin& fixed = valid ? *shared.reference[static_cast<std::size_t>(PairIndex(Flag0, flag1))]
                          : shared.no_layout;
    fixed.CharNum(expected_char_num);
    std::u16string after = text;
    const std::optional<std::u16string> result = fixed.ChangeText(after, Flag0, flag1);
    const std::string what = Describe(Flag0, flag1, text);
    if (result.has_value() != valid) {
      Fail(std::string(result ? "a string" : "Empty") + " returned for " + what);
    }
    CheckTextAfter(Flag0, flag1, text, after);
    if (valid) {
      const std::u16string by_lines = ConvertLineByLine(fixed, text, Flag0, flag1);
      if (by_lines != *result) {
        Fail("line by line differs from the whole text: " + what + ", whole " + Show(*result) +
             ", by lines " + Show(by_lines));
      }
    }
    if (!through_history) continue;

    std::u16string history_text = text;
    const std::optional<std::u16string> history_result =
        pinyin.ChangeText(history_text, Flag0, flag1);
    RememberPair(shared.history, Flag0, flag1);
    if (history_result != result || history_text != after) {
      Fail("after the pairs " + shared.history + " the " +
           (history_result != result ? "result" : "Text") +
           " differs from that of an instance prepared for the last pair only: " + what +
           (history_result ? ", result " + Show(*history_result) : ", Empty") +
           (result ? ", expected " + Show(*result) : ", expected Empty"));
    }
  }
  return 0;
}
