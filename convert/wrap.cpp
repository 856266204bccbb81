#include "convert/wrap.h"

#include <algorithm>
#include <vector>

#include "convert/output.h"
#include "dictionary/text_marks.h"

namespace tolvi {

std::u16string WrapLinePairs(std::u16string_view reading_line, std::u16string_view character_line,
                             std::int16_t CharNum) {
  const std::vector<std::u16string_view> readings = SplitAtCrLf(reading_line);
  const std::vector<std::u16string_view> characters = SplitAtCrLf(character_line);
  const auto width = static_cast<std::size_t>(CharNum < 1 ? 1 : CharNum);
  std::vector<std::u16string_view> lines;
  lines.reserve(2 * std::max(readings.size(), characters.size()));
  for (std::size_t k = 0; k < std::max(readings.size(), characters.size()); ++k) {
    CutLinePair(k < readings.size() ? readings[k] : std::u16string_view(),
                k < characters.size() ? characters[k] : std::u16string_view(), width,
                [&](std::u16string_view r, std::u16string_view t) {
                  lines.push_back(r);
                  lines.push_back(t);
                });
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
