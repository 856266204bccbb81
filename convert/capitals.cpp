#include "convert/capitals.h"

#include <cstdint>

namespace tolvi {

char16_t CapitalOf(char16_t c) {
  if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 32);
  switch (c) {
    case u'\u00E0':
    case u'\u00E1':
    case u'\u0101':
    case u'\u01CE':
      return u'A';
    case u'\u00E8':
    case u'\u00E9':
    case u'\u0113':
    case u'\u011B':
      return u'E';
    case u'\u00F2':
    case u'\u00F3':
    case u'\u014D':
    case u'\u01D2':
      return u'O';
    case u'\u0261':
      return u'G';
    default:
      return u'\0';
  }
}

namespace {

// Replaces c by its capital when one is pending; a letter of the set always
// uses up the pending capital.
inline void ApplyCapital(char16_t& c, bool& CapitalNext) {
  const char16_t capital = CapitalOf(c);
  if (capital == u'\0') return;
  if (CapitalNext) c = capital;
  CapitalNext = false;
}

bool IsIndent(char16_t c) { return c == u' ' || c == u'\u3000'; }

bool IsSentenceMark(char16_t c) {
  return c == u'!' || c == u'.' || c == u'?' || c == u'\uFF01' || c == u'\uFF1F' || c == u'\u3002';
}

// Units below 64 among CR and the narrow sentence marks ! . ?, as bits.
constexpr std::uint64_t kSentenceArming = (std::uint64_t{1} << u'\r') | (std::uint64_t{1} << u'!') |
                                          (std::uint64_t{1} << u'.') | (std::uint64_t{1} << u'?');

// True for the units that can change a cleared CapitalNext in the
// readings-only pass: CR and the sentence marks. Letters and all other
// units leave a cleared flag cleared, so the pass skips them in one tight
// loop while no capital is pending, which is nearly always.
inline bool ArmsSentence(char16_t c) {
  if (c < 64) return (kSentenceArming >> c) & 1u;
  return c >= u'\u3002' && (c == u'\u3002' || c == u'\uFF01' || c == u'\uFF1F');
}

// The same for the reading-line pass: only CR and the U+0000 place-holders.
inline bool ArmsReadingLine(char16_t c) { return c == u'\r' || c == u'\0'; }

}  // namespace

void CapitalizeReadingLine(std::u16string& line) {
  const std::size_t size = line.size();
  auto is_space = [&](std::size_t p) { return p < size && line[p] == u' '; };
  bool CapitalNext = size >= 4 && line.compare(0, 4, u"    ") == 0;
  for (std::size_t p = 0; p < size; ++p) {
    if (!CapitalNext) {  // nothing but a CR or a place-holder matters now
      while (p < size && !ArmsReadingLine(line[p])) ++p;
      if (p == size) break;
    }
    char16_t& c = line[p];
    if (c == u'\r') {
      CapitalNext = p + 1 < size && line[p + 1] == u'\n' && is_space(p + 2) && is_space(p + 3) &&
                    is_space(p + 4) && is_space(p + 5);
    } else if (c == u'\0') {
      c = u' ';
      CapitalNext = true;
      if (p + 1 < size && line[p + 1] == u'\0') line[p + 1] = u' ';
    } else {
      ApplyCapital(c, CapitalNext);
    }
  }
}

void CapitalizeSentences(std::u16string& result) {
  const std::size_t size = result.size();
  if (size == 0) return;
  bool CapitalNext = IsIndent(result[0]);
  for (std::size_t p = 0; p < size; ++p) {
    if (!CapitalNext) {  // nothing but a CR or a sentence mark matters now
      while (p < size && !ArmsSentence(result[p])) ++p;
      if (p == size) break;
    }
    char16_t& c = result[p];
    if (c == u'\r') {
      CapitalNext = p + 2 < size && result[p + 1] == u'\n' && IsIndent(result[p + 2]);
    } else if (IsSentenceMark(c)) {
      CapitalNext = true;
    } else {
      ApplyCapital(c, CapitalNext);
    }
  }
}

}  // namespace tolvi
