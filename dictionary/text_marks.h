// Text rules that both the style preparation and the converters apply, each
// written once: the sentence marks, the space that leads a syllable the style
// leaves alone, and line splitting at CR LF.

#ifndef TOLVI_DICTIONARY_TEXT_MARKS_H_
#define TOLVI_DICTIONARY_TEXT_MARKS_H_

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

namespace tolvi {

// The marks that end a sentence: ! . ? and the fullwidth ！ ？ and the
// ideographic full stop 。. The style writes their place-holders, and the
// capital passes capitalise the letter after them.
inline constexpr std::array<char16_t, 6> kSentenceMarks = {u'!',      u'.',      u'?',
                                                           u'\uFF01', u'\uFF1F', u'\u3002'};

constexpr bool IsSentenceMark(char16_t c) {
  for (const char16_t mark : kSentenceMarks) {
    if (c == mark) return true;
  }
  return false;
}

// A syllable that begins with a space (as dictionary data may have a last
// syllable) is never trimmed or appended to by the style, and the layouts
// that write words leave it, or it and its character, out.
constexpr bool BeginsWithSpace(std::u16string_view syllable) {
  return !syllable.empty() && syllable[0] == u' ';
}

// Splits `text` at every CR LF. A lone CR or LF stays in its line; a text
// ending in CR LF, like an empty text, yields a final empty line.
inline std::vector<std::u16string_view> SplitAtCrLf(std::u16string_view text) {
  std::vector<std::u16string_view> lines;
  const char16_t* start = text.data();
  const char16_t* const end = start + text.size();
  for (const char16_t* p = start; p + 1 < end; ++p) {
    if (*p == u'\r' && p[1] == u'\n') {
      lines.emplace_back(start, static_cast<std::size_t>(p - start));
      start = p + 2;
      ++p;
    }
  }
  lines.emplace_back(start, static_cast<std::size_t>(end - start));
  return lines;
}

}  // namespace tolvi

#endif  // TOLVI_DICTIONARY_TEXT_MARKS_H_
