#include "convert/capitals.h"

#include <array>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "dictionary/text_marks.h"

namespace tolvi {

char16_t CapitalOf(char16_t c) {
  if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 32);
  switch (c) {
    // The toned a, e and o keep their tone mark: à á ā ǎ, è é ē ě, ò ó ō ǒ.
    case u'\u00E0':
    case u'\u00E1':
    case u'\u00E8':
    case u'\u00E9':
    case u'\u00F2':
    case u'\u00F3':
      return static_cast<char16_t>(c - 0x20);  // Latin-1: À Á È É Ò Ó
    case u'\u0101':
    case u'\u0113':
    case u'\u014D':
    case u'\u011B':
    case u'\u01CE':
    case u'\u01D2':
      return static_cast<char16_t>(c - 1);  // the capital just before: Ā Ē Ō Ě Ǎ Ǒ
    case u'\u0261':
      return u'G';
    default:
      return u'\0';
  }
}

bool IsCapital(char16_t c) {
  if (c >= u'A' && c <= u'Z') return true;
  switch (c) {
    case u'\u00C0':
    case u'\u00C1':
    case u'\u0100':
    case u'\u01CD':
    case u'\u00C8':
    case u'\u00C9':
    case u'\u0112':
    case u'\u011A':
    case u'\u00D2':
    case u'\u00D3':
    case u'\u014C':
    case u'\u01D1':
      return true;
    default:
      return false;
  }
}

namespace {

// Replaces c by its capital when one is pending. A letter of the set always
// uses up the pending capital, and so does a capital already in the text,
// which stays as it is: the word it begins has its capital.
inline void ApplyCapital(char16_t& c, bool& CapitalNext) {
  const char16_t capital = CapitalOf(c);
  if (capital == u'\0') {
    if (IsCapital(c)) CapitalNext = false;
    return;
  }
  if (CapitalNext) c = capital;
  CapitalNext = false;
}

bool IsIndent(char16_t c) { return c == u' ' || c == u'\u3000'; }

// The units that can change a cleared CapitalNext: in the readings-only
// pass CR and the sentence marks, in the reading-line pass CR and the U+0000
// place-holders. Letters and all other units leave a cleared flag cleared,
// so while no capital is pending, which is nearly always, a pass only looks
// for the next of these.
constexpr auto kArmingSentence = [] {
  std::array<char16_t, 1 + kSentenceMarks.size()> units{u'\r'};
  for (std::size_t i = 0; i < kSentenceMarks.size(); ++i) units[i + 1] = kSentenceMarks[i];
  return units;
}();
constexpr std::array<char16_t, 2> kArmingReadingLine = {u'\r', u'\0'};

// Index of the first unit from `p` on that is one of `units`, or `size`.
// Eight units are compared at a time where the processor offers it.
template <std::size_t K>
std::size_t FindArming(const char16_t* text, std::size_t p, std::size_t size,
                       const std::array<char16_t, K>& units) {
#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
  for (; p + 8 <= size; p += 8) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + p));
    __m128i hits = _mm_setzero_si128();
    for (const char16_t unit : units) {
      hits = _mm_or_si128(hits, _mm_cmpeq_epi16(block, _mm_set1_epi16(static_cast<short>(unit))));
    }
    if (const int mask = _mm_movemask_epi8(hits)) {
      return p + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)) / 2);
    }
  }
#endif
  for (; p < size; ++p) {
    for (const char16_t unit : units) {
      if (text[p] == unit) return p;
    }
  }
  return size;
}

}  // namespace

namespace {

// The reading-line pass over units[0, size). With kOneLine the units are one
// line, which must hold no CR: the pass stops at one and returns false.
template <bool kOneLine>
bool CapitalizeReadingUnits(char16_t* line, std::size_t size) {
  auto is_space = [&](std::size_t p) { return p < size && line[p] == u' '; };
  bool CapitalNext = is_space(0) && is_space(1) && is_space(2) && is_space(3);
  for (std::size_t p = 0; p < size; ++p) {
    if (!CapitalNext) {  // nothing but a CR or a place-holder matters now
      p = FindArming(line, p, size, kArmingReadingLine);
      if (p == size) break;
    }
    char16_t& c = line[p];
    if (c == u'\r') {
      if (kOneLine) return false;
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
  return true;
}

}  // namespace

void CapitalizeReadingLine(std::u16string& line) {
  CapitalizeReadingUnits<false>(line.data(), line.size());
}

bool CapitalizeReadingLinePiece(char16_t* line, std::size_t size) {
  return CapitalizeReadingUnits<true>(line, size);
}

void CapitalizeSentences(std::u16string& result) {
  const std::size_t size = result.size();
  if (size == 0) return;
  bool CapitalNext = IsIndent(result[0]);
  for (std::size_t p = 0; p < size; ++p) {
    if (!CapitalNext) {  // nothing but a CR or a sentence mark matters now
      p = FindArming(result.data(), p, size, kArmingSentence);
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
