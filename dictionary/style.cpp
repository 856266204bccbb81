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
    if (EndsOpen(table_.View(a)) && BeginsOpen(table_.View(b))) table_.Prepend(b, u'\'');
  }
  void Hyphen(TextRef& syllable) { table_.Prepend(syllable, u'-'); }

 private:
  CharTable& table_;
};

// Visits every record in signed code order, and within it the words of two,
// three and four characters in list order.
template <class OnReading, class OnBi, class OnTri, class OnQuad>
void WalkTable(CharTable& table, OnReading on_reading, OnBi on_bi, OnTri on_tri, OnQuad on_quad) {
  auto& bi = table.Store<2>().Words;
  auto& tri = table.Store<3>().Words;
  auto& quad = table.Store<4>().Words;
  for (std::int32_t code = -32768; code <= 32767; ++code) {
    CharRecord& record = table[CharTable::FromSigned(code)];
    on_reading(record.Reading);
    for (std::int32_t i = 0; i < record.Bi.Count; ++i)
      on_bi(bi[record.Bi.First + static_cast<std::uint32_t>(i)].Syllables);
    for (std::int32_t i = 0; i < record.Tri.Count; ++i)
      on_tri(tri[record.Tri.First + static_cast<std::uint32_t>(i)].Syllables);
    for (std::int32_t i = 0; i < record.Quad.Count; ++i)
      on_quad(quad[record.Quad.First + static_cast<std::uint32_t>(i)].Syllables);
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

bool EndsOpen(std::u16string_view syllable) {
  if (syllable.empty()) return false;
  const char16_t c = syllable.back();
  return (kOpen(c) & 1) != 0;
}

bool BeginsOpen(std::u16string_view syllable) {
  if (syllable.empty()) return false;
  const char16_t c = syllable.front();
  return (kOpen(c) & 2) != 0;
}

void StripStyleMarks(CharTable& table) {
  Texts t(table);
  WalkTable(
      table,
      [&](TextRef& reading) {
        if (t.IsMultiUnit(reading)) t.Trim(reading);
      },
      [&](Syllables2& s) {
        t.Trim(s[0]);
        if (!t.Protected(s[1])) t.Trim(s[1]);
        t.CutIfMarked(s[1], u'\'');
      },
      [&](Syllables3& s) {
        t.Trim(s[0]);
        t.Trim(s[1]);
        if (!t.Protected(s[2])) t.Trim(s[2]);
        t.CutIfMarked(s[1], u'\'');
        t.CutIfMarked(s[2], u'\'');
      },
      [&](Syllables4& s) {
        t.Trim(s[0]);
        t.Trim(s[1]);
        t.Trim(s[2]);
        if (!t.Protected(s[3])) t.Trim(s[3]);
        t.CutIfMarked(s[1], u'\'');
        t.CutIfMarked(s[2], u'-');
        t.CutIfMarked(s[3], u'\'');
      });
  WalkList(table, [&](TextRef& reading) { t.Trim(reading); });
}

void StyleWordsSpaced(CharTable& table) {
  Texts t(table);
  WalkTable(
      table,
      [&](TextRef& reading) {
        if (t.IsMultiUnit(reading)) t.Append(reading);
      },
      [&](Syllables2& s) {
        if (!t.Protected(s[1])) t.Append(s[1]);
        t.DividingMark(s[0], s[1]);
      },
      [&](Syllables3& s) {
        if (!t.Protected(s[2])) t.Append(s[2]);
        t.DividingMark(s[0], s[1]);
        t.DividingMark(s[1], s[2]);
      },
      [&](Syllables4& s) {
        if (!t.Protected(s[3])) t.Append(s[3]);
        t.DividingMark(s[0], s[1]);
        t.Hyphen(s[2]);
        t.DividingMark(s[2], s[3]);
      });
  WalkList(table, [&](TextRef& reading) { t.Append(reading); });
}

void StyleWordsUnspaced(CharTable& table) {
  Texts t(table);
  WalkTable(
      table, [](TextRef&) {}, [&](Syllables2& s) { t.DividingMark(s[0], s[1]); },
      [&](Syllables3& s) {
        t.DividingMark(s[0], s[1]);
        t.DividingMark(s[1], s[2]);
      },
      [&](Syllables4& s) {
        t.DividingMark(s[0], s[1]);
        t.Hyphen(s[2]);
        t.DividingMark(s[2], s[3]);
      });
}

void StyleSyllablesSpaced(CharTable& table) {
  Texts t(table);
  auto spaced = [&](auto& s) {
    for (std::size_t i = 0; i + 1 < s.size(); ++i) t.Append(s[i]);
    if (!t.Protected(s.back())) t.Append(s.back());
  };
  WalkTable(
      table,
      [&](TextRef& reading) {
        if (t.IsMultiUnit(reading)) t.Append(reading);
      },
      spaced, spaced, spaced);
  WalkList(table, [&](TextRef& reading) { t.Append(reading); });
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

  StripStyleMarks(table);
  if (Flag0 == 0 && flag1 != 1) {
    StyleWordsSpaced(table);
  } else if (Flag0 == 0) {
    StyleWordsUnspaced(table);
  } else if (flag1 != 1) {
    StyleSyllablesSpaced(table);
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
