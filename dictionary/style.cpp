#include "dictionary/style.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "dictionary/outputs.h"
#include "dictionary/text_marks.h"

namespace tolvi {

namespace {

// The Pinyin letters of code page 936 at 0xA8A1..0xA8C0, in code order. The
// last one, U+0261 (script g), ends a syllable open but never begins one.
constexpr std::array<char16_t, 32> kRowA8Letters = {
    u'\u0101', u'\u00E1', u'\u01CE', u'\u00E0', u'\u0113', u'\u00E9', u'\u011B', u'\u00E8',
    u'\u012B', u'\u00ED', u'\u01D0', u'\u00EC', u'\u014D', u'\u00F3', u'\u01D2', u'\u00F2',
    u'\u016B', u'\u00FA', u'\u01D4', u'\u00F9', u'\u01D6', u'\u01D8', u'\u01DA', u'\u01DC',
    u'\u00FC', u'\u00EA', u'\u0251', u'\u1E3F', u'\u0144', u'\u0148', u'\u01F9', u'\u0261'};

// Open letters as bits over U+0000..U+1FFF, which holds all of them:
// bit 0 ends open, bit 1 begins open. Built from the lists above at compile
// time, so the table is ready even for a Pinyin used from another file's
// static initialiser.
struct OpenLetters {
  std::array<std::uint8_t, 0x2000> bits{};
  constexpr OpenLetters() {
    for (const char16_t c : std::u16string_view(u"aeiou")) bits[c] = 3;
    bits[u'n'] = 1;
    for (std::size_t i = 0; i < kRowA8Letters.size(); ++i) {
      bits[kRowA8Letters[i]] = i + 1 < kRowA8Letters.size() ? 3 : 1;
    }
  }
  std::uint8_t operator()(char16_t c) const { return c < bits.size() ? bits[c] : 0; }
};
constexpr OpenLetters kOpen;

bool EndsOpenInline(std::u16string_view syllable) {
  return !syllable.empty() && (kOpen(syllable.back()) & 1) != 0;
}
bool BeginsOpenInline(std::u16string_view syllable) {
  return !syllable.empty() && (kOpen(syllable.front()) & 2) != 0;
}

// The text operations of the passes, on texts of one table.
class Texts {
 public:
  explicit Texts(CharTable& table) : table_(table) {}

  // kNoReading marks a code without a dictionary reading; the reading steps
  // leave it alone, and one-unit readings are reached only through the list.
  bool IsMultiUnit(const TextRef& reading) const {
    return reading.length >= 2 && table_.View(reading) != kNoReading;
  }
  void Trim(TextRef& text) { table_.TrimSpaces(text); }
  void Append(TextRef& text) { table_.AppendSpace(text); }
  // A last syllable that is empty or begins with a space is never trimmed
  // and never appended to.
  bool Protected(const TextRef& syllable) const {
    return syllable.length == 0 || BeginsWithSpace(table_.View(syllable));
  }
  // Takes off the mark at the start and keeps every unit after it.
  void CutIfMarked(TextRef& syllable, char16_t mark) {
    if (syllable.length > 0 && table_.View(syllable)[0] == mark) table_.DropFirst(syllable);
  }
  void DividingMark(const TextRef& a, TextRef& b) {
    if (EndsOpenInline(table_.View(a)) && BeginsOpenInline(table_.View(b))) {
      table_.Prepend(b, u'\'');
    }
  }
  void Hyphen(TextRef& syllable) { table_.Prepend(syllable, u'-'); }

 private:
  CharTable& table_;
};

// Visits every record in signed code order, and within it the words of two,
// three and four characters in list order; `on_words` takes the syllables
// of a word of any length.
template <class OnReading, class OnWords>
void WalkTable(CharTable& table, OnReading on_reading, OnWords on_words) {
  auto& bi = table.Store<2>().Words;
  auto& tri = table.Store<3>().Words;
  auto& quad = table.Store<4>().Words;
  for (std::int32_t code = -32768; code <= 32767; ++code) {
    CharRecord& record = table[CharTable::FromSigned(code)];
    on_reading(record.Reading);
    for (std::int32_t i = 0; i < record.Bi.Count; ++i)
      on_words(bi[record.Bi.First + static_cast<std::uint32_t>(i)].Syllables);
    for (std::int32_t i = 0; i < record.Tri.Count; ++i)
      on_words(tri[record.Tri.First + static_cast<std::uint32_t>(i)].Syllables);
    for (std::int32_t i = 0; i < record.Quad.Count; ++i)
      on_words(quad[record.Quad.First + static_cast<std::uint32_t>(i)].Syllables);
  }
}

template <class OnListed>
void WalkList(CharTable& table, OnListed on_listed) {
  for (const std::int32_t code : table.OneCharReadingCodes) {
    on_listed(table[CharTable::FromSigned(code)].Reading);
  }
}

using Syllables2 = std::array<TextRef, 2>;
using Syllables3 = std::array<TextRef, 3>;
using Syllables4 = std::array<TextRef, 4>;

void WriteRange(CharTable& table, char16_t first, char16_t last, std::uint8_t flag1,
                std::u16string_view blank) {
  for (std::uint32_t code = first; code <= last; ++code) {
    const auto unit = static_cast<char16_t>(code);
    TextRef& reading = table[unit].Reading;
    switch (flag1) {
      case 0:
        table.Assign(reading, blank);
        break;
      case 1:
        table.Assign(reading, u"");
        break;
      default:
        table.Assign(reading, std::u16string_view(&unit, 1));
        break;
    }
  }
}

}  // namespace

bool EndsOpen(std::u16string_view syllable) { return EndsOpenInline(syllable); }

bool BeginsOpen(std::u16string_view syllable) { return BeginsOpenInline(syllable); }

namespace {

// The passes, each as what it does to a reading, to the syllables of a
// word of each length and to a listed reading. A pass that does nothing to
// readings says so (kTouchesReadings), and is then run without a walk of
// its own over them.
struct Strip {
  static constexpr bool kTouchesReadings = true;
  Texts& t;
  void Reading(TextRef& reading) {
    if (t.IsMultiUnit(reading)) t.Trim(reading);
  }
  void Words(Syllables2& s) {
    t.Trim(s[0]);
    if (!t.Protected(s[1])) t.Trim(s[1]);
    t.CutIfMarked(s[1], u'\'');
  }
  void Words(Syllables3& s) {
    t.Trim(s[0]);
    t.Trim(s[1]);
    if (!t.Protected(s[2])) t.Trim(s[2]);
    t.CutIfMarked(s[1], u'\'');
    t.CutIfMarked(s[2], u'\'');
  }
  void Words(Syllables4& s) {
    t.Trim(s[0]);
    t.Trim(s[1]);
    t.Trim(s[2]);
    if (!t.Protected(s[3])) t.Trim(s[3]);
    t.CutIfMarked(s[1], u'\'');
    t.CutIfMarked(s[2], u'-');
    t.CutIfMarked(s[3], u'\'');
  }
  void Listed(TextRef& reading) { t.Trim(reading); }
};

struct WordsSpaced {
  static constexpr bool kTouchesReadings = true;
  Texts& t;
  void Reading(TextRef& reading) {
    if (t.IsMultiUnit(reading)) t.Append(reading);
  }
  void Words(Syllables2& s) {
    if (!t.Protected(s[1])) t.Append(s[1]);
    t.DividingMark(s[0], s[1]);
  }
  void Words(Syllables3& s) {
    if (!t.Protected(s[2])) t.Append(s[2]);
    t.DividingMark(s[0], s[1]);
    t.DividingMark(s[1], s[2]);
  }
  void Words(Syllables4& s) {
    if (!t.Protected(s[3])) t.Append(s[3]);
    t.DividingMark(s[0], s[1]);
    t.Hyphen(s[2]);
    t.DividingMark(s[2], s[3]);
  }
  void Listed(TextRef& reading) { t.Append(reading); }
};

struct WordsUnspaced {
  static constexpr bool kTouchesReadings = false;
  Texts& t;
  void Reading(TextRef&) {}
  void Words(Syllables2& s) { t.DividingMark(s[0], s[1]); }
  void Words(Syllables3& s) {
    t.DividingMark(s[0], s[1]);
    t.DividingMark(s[1], s[2]);
  }
  void Words(Syllables4& s) {
    t.DividingMark(s[0], s[1]);
    t.Hyphen(s[2]);
    t.DividingMark(s[2], s[3]);
  }
  void Listed(TextRef&) {}
};

struct SyllablesSpaced {
  static constexpr bool kTouchesReadings = true;
  Texts& t;
  void Reading(TextRef& reading) {
    if (t.IsMultiUnit(reading)) t.Append(reading);
  }
  template <std::size_t N>
  void Words(std::array<TextRef, N>& s) {
    for (std::size_t i = 0; i + 1 < N; ++i) t.Append(s[i]);
    if (!t.Protected(s.back())) t.Append(s.back());
  }
  void Listed(TextRef& reading) { t.Append(reading); }
};

// Does nothing: the pass after Strip of the pair (1, 1).
struct NoStyle {
  static constexpr bool kTouchesReadings = false;
  void Reading(TextRef&) {}
  template <class Syllables>
  void Words(Syllables&) {}
  void Listed(TextRef&) {}
};

// Runs one pass: one walk over the table, then the list.
template <class Pass>
void Run(CharTable& table, Pass pass) {
  WalkTable(
      table, [&](TextRef& reading) { pass.Reading(reading); },
      [&](auto& syllables) { pass.Words(syllables); });
  WalkList(table, [&](TextRef& reading) { pass.Listed(reading); });
}

// Gives what Run(strip) and then Run(style) give, in fewer walks: a text
// of one word is touched by no other word, so each word takes both passes
// in one visit. Readings keep the passes' order (every reading stripped,
// the listed ones too, before any is styled), since the list may name a
// code twice and its reading may also be styled in the table walk.
template <class Style>
void StripAndStyle(CharTable& table, Strip strip, Style style) {
  WalkTable(
      table, [&](TextRef& reading) { strip.Reading(reading); },
      [&](auto& syllables) {
        strip.Words(syllables);
        style.Words(syllables);
      });
  WalkList(table, [&](TextRef& reading) { strip.Listed(reading); });
  if constexpr (Style::kTouchesReadings) {
    for (std::size_t code = 0; code < CharTable::kSize; ++code) {
      style.Reading(table[static_cast<char16_t>(code)].Reading);
    }
    WalkList(table, [&](TextRef& reading) { style.Listed(reading); });
  }
}

}  // namespace

void StripStyleMarks(CharTable& table) {
  Texts t(table);
  Run(table, Strip{t});
}

void StyleWordsSpaced(CharTable& table) {
  Texts t(table);
  Run(table, WordsSpaced{t});
}

void StyleWordsUnspaced(CharTable& table) {
  Texts t(table);
  Run(table, WordsUnspaced{t});
}

void StyleSyllablesSpaced(CharTable& table) {
  Texts t(table);
  Run(table, SyllablesSpaced{t});
}

void PrepareStyle(CharTable& table, std::uint8_t Flag0, std::uint8_t flag1) {
  if (!IsValidPair(Flag0, flag1)) return;
  table.Outputs.ready = false;  // stale from here until composed again

  // Codes outside U+3400..U+FEFF: blanks as wide as the character, empty
  // readings, or the characters themselves. Control characters stand for
  // themselves except in the inline layout.
  WriteRange(table, 0x0000, 0x001F, flag1 == 1 ? 1 : 2, u"");
  WriteRange(table, 0x0020, 0x02FF, flag1, u" ");
  WriteRange(table, 0x0300, 0x33FF, flag1, u"  ");
  WriteRange(table, 0xFF00, 0xFFFF, flag1, u"  ");

  Texts t(table);
  if (Flag0 == 0 && flag1 != 1) {
    StripAndStyle(table, Strip{t}, WordsSpaced{t});
  } else if (Flag0 == 0) {
    StripAndStyle(table, Strip{t}, WordsUnspaced{t});
  } else if (flag1 != 1) {
    StripAndStyle(table, Strip{t}, SyllablesSpaced{t});
  } else {
    StripAndStyle(table, Strip{t}, NoStyle{});
  }

  // Sentence-ending marks: U+0000 place-holders in the annotated layout (one
  // for a narrow mark, two for a wide one), themselves in (0, 2).
  static constexpr char16_t kPlaceHolders[2] = {u'\0', u'\0'};
  if (flag1 == 0) {
    for (const char16_t mark : kSentenceMarks) {
      table.Assign(table[mark].Reading, std::u16string_view(kPlaceHolders, mark < 0x0300 ? 1 : 2));
    }
  } else if (Flag0 == 0 && flag1 == 2) {
    for (const char16_t& mark : kSentenceMarks)
      table.Assign(table[mark].Reading, std::u16string_view(&mark, 1));
  }
  ComposeOutputs(table, Flag0, flag1);
}

}  // namespace tolvi
