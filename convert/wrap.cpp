#include "convert/wrap.h"

#include <algorithm>
#include <vector>

#include "convert/output.h"
#include "dictionary/text_marks.h"

namespace tolvi {

namespace {

// Appends the output lines of one pair (reading r over characters t) to `out`.
void CutPair(std::u16string_view r, std::u16string_view t, std::size_t width,
             std::vector<std::u16string_view>& out) {
  if (r.size() <= width) {  // fits, or empty: the pair stays as it is
    out.push_back(r);
    out.push_back(t);
    return;
  }
  std::size_t p = 0;
  std::size_t q = 0;
  while (p + width < r.size()) {
    // The longest piece of at most `width` units that ends with a space;
    // without a space in reach the cut falls inside a syllable.
    std::size_t c = width;
    while (r[p + c - 1] != u' ') {
      if (--c == 0) {
        c = width;
        break;
      }
    }
    // The characters that fill c columns; a wide one that straddles the cut
    // stays here and the reading piece takes one more unit to cover it.
    std::size_t n = 0;
    std::size_t w = 0;
    while (q + n < t.size()) {
      w += static_cast<std::size_t>(ColumnWidth(t[q + n]));
      ++n;
      if (w == c) break;
      if (w == c + 1) {
        ++c;
        break;
      }
    }
    out.push_back(r.substr(p, c));
    out.push_back(t.substr(q, n));
    p += c;
    q += n;
  }
  out.push_back(r.substr(p));
  out.push_back(t.substr(std::min(q, t.size())));
}

}  // namespace

std::u16string WrapLinePairs(std::u16string_view reading_line, std::u16string_view character_line,
                             std::int16_t CharNum) {
  const std::vector<std::u16string_view> readings = SplitAtCrLf(reading_line);
  const std::vector<std::u16string_view> characters = SplitAtCrLf(character_line);
  const auto width = static_cast<std::size_t>(CharNum < 1 ? 1 : CharNum);
  std::vector<std::u16string_view> lines;
  lines.reserve(2 * std::max(readings.size(), characters.size()));
  for (std::size_t k = 0; k < std::max(readings.size(), characters.size()); ++k) {
    CutPair(k < readings.size() ? readings[k] : std::u16string_view(),
            k < characters.size() ? characters[k] : std::u16string_view(), width, lines);
  }
  std::size_t size = 2 * (lines.size() - 1);
  for (const std::u16string_view line : lines) size += line.size();
  OutputBuffer out(size);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) {
      out.AddUnit(u'\r');
      out.AddUnit(u'\n');
    }
    out.Add(lines[i]);
  }
  return out.Take();
}

}  // namespace tolvi
