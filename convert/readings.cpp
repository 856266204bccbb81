#include "convert/readings.h"

#include "convert/capitals.h"
#include "convert/pieces.h"
#include "convert/scan.h"

namespace tolvi {

namespace {

template <bool kDropSpaceLedLast>
std::u16string Readings(const CharTable& table, std::u16string& Text) {
  const std::size_t length = AppendGuardUnits(Text);
  if (length == 0) return std::u16string();
  PieceList slots;
  slots.Reserve(length);
  ScanWords(table, Text.data(), length, [&](const Segment& segment) {
    if (segment.Syllables == nullptr) {
      slots.Add(segment.Record->Reading);
      return;
    }
    std::size_t count = segment.Length;
    if (kDropSpaceLedLast) {
      const std::u16string& last = segment.Syllables[count - 1];
      if (!last.empty() && last[0] == u' ') --count;
    }
    for (std::size_t i = 0; i < count; ++i) slots.Add(segment.Syllables[i]);
  });
  std::u16string result = slots.Join();
  CapitalizeSentences(result);
  return result;
}

}  // namespace

std::u16string ReadingsByWord(const CharTable& table, std::u16string& Text) {
  return Readings<false>(table, Text);
}

std::u16string ReadingsBySyllable(const CharTable& table, std::u16string& Text) {
  return Readings<true>(table, Text);
}

}  // namespace tolvi
