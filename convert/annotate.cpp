#include "convert/annotate.h"

#include <cstring>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "convert/capitals.h"
#include "convert/output.h"
#include "convert/scan.h"
#include "convert/wrap.h"
#include "dictionary/outputs.h"
#include "dictionary/text_marks.h"

namespace tolvi {

namespace {

// One character under a reading of `reading_units` columns, centred as
// CentringOf (dictionary/outputs.h) sets it: the character alone, or the
// surplus of spaces around it, the odd one after. Eight spaces are written
// in one move, within the buffer's slack, and the character over the
// middle one.
inline void AddCentredUnit(OutputBuffer& line, char16_t unit, std::size_t reading_units) {
  static constexpr char16_t kSpaces[8] = {u' ', u' ', u' ', u' ', u' ', u' ', u' ', u' '};
  const std::size_t surplus = reading_units > 2 ? reading_units - 2 : 0;
  char16_t* const out = line.Extend(surplus + 1);
  if (surplus < 8) {
    std::memcpy(out, kSpaces, sizeof kSpaces);
  } else {
    std::char_traits<char16_t>::assign(out, surplus + 1, u' ');
  }
  out[surplus / 2] = unit;
}

// A character entry: k characters under a reading of `reading_units`
// columns, centred (CentringOf, dictionary/outputs.h).
void AddCentred(OutputBuffer& line, const char16_t* chars, std::size_t k,
                std::size_t reading_units) {
  const Centring spaces = CentringOf(k, reading_units);
  if (spaces.before + spaces.after == 0) {
    line.Add(chars, k);
    return;
  }
  line.AddSpaces(spaces.before);
  line.Add(chars, k);
  line.AddSpaces(spaces.after);
}

// Appends the reading and character entries of text[0, length) to the two
// lines.
template <bool kBySyllable>
void AddEntries(const CharTable& table, const char16_t* text, std::size_t length,
                OutputBuffer& readings, OutputBuffer& characters) {
  ScanWords(table, text, length, [&](const Segment& segment) {
    const char16_t* chars = text + segment.Start;
    if (segment.Syllables == nullptr) {
      readings.AddPadded<CharTable::kTextPadding>(table.View(segment.Record->Reading));
      AddCentredUnit(characters, *chars, segment.Record->Reading.length);
      return;
    }
    const std::size_t n = segment.Length;
    const bool space_led_last = BeginsWithSpace(table.View(segment.Syllables[n - 1]));
    if (kBySyllable) {
      const std::size_t kept = space_led_last ? n - 1 : n;
      for (std::size_t i = 0; i < kept; ++i) {
        readings.AddPadded<CharTable::kTextPadding>(table.View(segment.Syllables[i]));
        AddCentredUnit(characters, chars[i], segment.Syllables[i].length);
      }
    } else {
      std::size_t units = 0;
      for (std::size_t i = 0; i < n; ++i) {
        readings.AddPadded<CharTable::kTextPadding>(table.View(segment.Syllables[i]));
        units += segment.Syllables[i].length;
      }
      AddCentred(characters, chars, space_led_last ? n - 1 : n, units);
    }
  });
}

// Index of the first CR in text[p, length), or `length`. Eight units are
// compared at a time where the processor offers it.
std::size_t FindCr(const char16_t* text, std::size_t p, std::size_t length) {
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi16(u'\r');
  for (; p + 8 <= length; p += 8) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + p));
    if (const int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(block, cr))) {
      return p + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)) / 2);
    }
  }
#endif
  while (p < length && text[p] != u'\r') ++p;
  return p;
}

// The layout as the rules state it: the whole reading and character lines,
// the capital pass over the reading line, then both lines split and
// wrapped pair by pair.
template <bool kBySyllable>
std::u16string AnnotateWhole(const CharTable& table, std::u16string& Text, std::size_t length,
                             std::int16_t CharNum) {
  // Readings take five or six units a character, and the character line
  // about as many columns, in fewer units.
  OutputBuffer readings(6 * length);
  OutputBuffer characters(4 * length);
  AddEntries<kBySyllable>(table, Text.data(), length, readings, characters);
  std::u16string reading_line = readings.Take();
  std::u16string character_line = characters.Take();
  CapitalizeReadingLine(reading_line);
  if (kBySyllable) {
    Text = std::move(character_line);
    return WrapLinePairs(reading_line, Text, CharNum);
  }
  return WrapLinePairs(reading_line, character_line, CharNum);
}

// Writes the result line by line, from line buffers used again for every
// line, straight into the result: no whole reading line, no splitting and
// no joining. By syllable the character line, which is left in `Text`, is
// the characters' line buffer: each line's entries stay where they were
// written, and are cut from there.
template <bool kBySyllable>
class LineWriter {
 public:
  LineWriter(std::size_t length, std::int16_t CharNum)
      : width_(static_cast<std::size_t>(CharNum < 1 ? 1 : CharNum)),
        // Reading and character lines together, and their line breaks:
        // about six units a character.
        out_(7 * length),
        character_line_(kBySyllable ? 4 * length : 0) {}

  // The lines' entries are written here.
  OutputBuffer& readings() { return readings_; }
  // By syllable, the character entries go straight into the character
  // line, where the line's own begin at line_start_.
  OutputBuffer& characters() { return kBySyllable ? character_line_ : characters_; }

  // Ends the line whose entries are written, `last` when no CR LF follows
  // it. The capital pass starts at `arming`: before the first U+0000 or CR
  // of a line it changes nothing unless the line begins with four spaces.
  // Returns false when the line's readings hold a CR.
  bool EndLine(std::size_t arming, bool last) {
    const char16_t* const r = readings_.data();
    const std::size_t size = readings_.size();
    while (arming > 0 && arming < size && r[arming] != u'\0' && r[arming] != u'\r') ++arming;
    if (arming > 0 && size >= 4 && std::memcmp(r, u"    ", 4 * sizeof(char16_t)) == 0) {
      arming = 0;
    }
    if (!CapitalizeReadingLinePiece(readings_.data() + arming, size - arming)) return false;
    const std::u16string_view line_characters =
        kBySyllable ? character_line_.view().substr(line_start_) : characters_.view();
    CutLinePair(readings_.view(), line_characters, width_,
                [&](std::u16string_view reading, std::u16string_view characters) {
                  // A CR LF (but before the first pair), the reading piece,
                  // a CR LF and the character piece, in room taken once.
                  char16_t* out = out_.Claim(reading.size() + characters.size() + 4);
                  std::memcpy(out, u"\r\n", 2 * sizeof(char16_t));
                  out += first_ ? 0 : 2;
                  first_ = false;
                  std::memcpy(out, reading.data(), reading.size() * sizeof(char16_t));
                  out += reading.size();
                  std::memcpy(out, u"\r\n", 2 * sizeof(char16_t));
                  out += 2;
                  std::memcpy(out, characters.data(), characters.size() * sizeof(char16_t));
                  out_.Release(out + characters.size());
                });
    if (kBySyllable) {
      if (!last) character_line_.Add(u"\r\n", 2);
      line_start_ = character_line_.size();
    } else {
      characters_.Clear();
    }
    readings_.Clear();
    return true;
  }

  // The result; the character line, by syllable, into `Text`.
  std::u16string Take(std::u16string& Text) {
    if (kBySyllable) Text = character_line_.Take();
    return out_.Take();
  }

 private:
  std::size_t width_;
  OutputBuffer readings_{512};
  OutputBuffer characters_{kBySyllable ? 0 : 512};
  OutputBuffer out_;
  OutputBuffer character_line_;
  std::size_t line_start_ = 0;
  bool first_ = true;
};

// The lines of text[0, length) from the table's composed annotated outputs
// (dictionary/outputs.h), in one scan of the whole text: each piece's
// reading and its centred characters are two records to move, and a CR
// ends a line (its LF is passed over). The scan of the whole text finds
// what the scans of its lines would, since no word holds a CR or an LF.
// Returns false when a CR is not followed by LF or a line's readings hold
// a CR.
//
// The records are moved as WritePiece moves them, a unit's and a word's
// alike, the centred one being the record after the reading's: no branch
// waits on whether a piece is a word, which the text decides from piece to
// piece, and the two records are read from one place.
template <bool kBySyllable>
bool WriteComposedLines(const CharTable& table, const char16_t* text, std::size_t length,
                        LineWriter<kBySyllable>& lines) {
  const PreparedOutputs& outputs = table.Outputs;
  const void* const cr = outputs.UnitRecord(u'\r');
  const void* const lf = outputs.UnitRecord(u'\n');
  OutputBuffer& readings = lines.readings();
  OutputBuffer& characters = lines.characters();
  constexpr std::size_t kBlockRoom = scan_internal::kBlock * OutputBuffer::kPieceUnits;
  char16_t* r = readings.Claim(0);
  char16_t* t = characters.Claim(0);
  // Where the line's first reading that holds a U+0000 or a CR
  // (kArmingReading) begins, else SIZE_MAX.
  std::size_t arming = SIZE_MAX;
  std::size_t at = 0;  // the piece's position in the text
  bool fits = true;
  // A text from the arena, or a line's end: the buffers are released, and
  // claimed again with room for the rest of the block.
  auto add_text = [&](OutputBuffer& line, char16_t*& cursor, const void* record) {
    line.Release(cursor);
    line.Add(outputs.ArenaText(record));
    cursor = line.Claim(kBlockRoom);
  };
  auto end_line = [&](bool last) {
    readings.Release(r);
    characters.Release(t);
    fits = fits && lines.EndLine(arming == SIZE_MAX ? readings.size() : arming, last);
    arming = SIZE_MAX;
    r = readings.Claim(kBlockRoom);
    t = characters.Claim(kBlockRoom);
  };
  auto visit = [&](const ComposedPiece& piece) {
    const std::size_t here = at;
    at += piece.Length;
    const void* const reading = piece.Output;
    if (reading == cr) [[unlikely]] {
      if (here + 1 == length || text[here + 1] != u'\n') fits = false;
      end_line(false);
      return;
    }
    if (reading == lf && here > 0 && text[here - 1] == u'\r') [[unlikely]]
      return;
    // The centred record follows the reading's, a unit's as a word's.
    const void* const centred = static_cast<const WordOutput*>(reading) + 1;
    const std::uint16_t flags = OutputBuffer::PieceFlags(reading);
    if ((flags & kArmingReading) != 0 && arming == SIZE_MAX) {
      arming = static_cast<std::size_t>(r - readings.data());
    }
    if ((flags & UnitOutput::kInArena) != 0) [[unlikely]] {
      add_text(readings, r, reading);
    } else {
      r = OutputBuffer::WritePiece(r, reading);
    }
    if (OutputBuffer::InArena(centred)) [[unlikely]] {
      add_text(characters, t, centred);
    } else {
      t = OutputBuffer::WritePiece(t, centred);
    }
  };
  ScanComposedPieces(table, text, length, visit, [&](std::size_t count) {
    readings.Release(r);
    r = readings.Claim(count * OutputBuffer::kPieceUnits);
    characters.Release(t);
    t = characters.Claim(count * OutputBuffer::kPieceUnits);
  });
  readings.Release(r);
  characters.Release(t);
  return fits && lines.EndLine(arming == SIZE_MAX ? readings.size() : arming, true);
}

// The result line by line. It gives the same units as the whole-text steps
// when
//   - CR and LF read as themselves and no word holds either, so that every
//     CR LF of the text is a CR LF of both lines and the scan of a line
//     alone matches what the scan of the whole text matches in it;
//   - every CR of the text is followed by LF, so that the character entries
//     of a line hold no CR;
//   - no line's readings hold a CR (CapitalizeReadingLinePiece tells),
// since then the two lines split at CR LF into exactly the lines' entries,
// and the capital pass decides afresh at every CR LF. Returns nothing,
// with `Text` unchanged, when the text or the table falls outside that.
template <bool kBySyllable>
std::optional<std::u16string> AnnotateByLines(const CharTable& table, std::u16string& Text,
                                              std::size_t length, std::int16_t CharNum) {
  if (!table.LineBreaksReadAsThemselves()) return std::nullopt;
  const char16_t* text = Text.data();
  LineWriter<kBySyllable> lines(length, CharNum);
  if (table.Outputs.Ready(kBySyllable ? 1 : 0, 0)) {
    if (!WriteComposedLines(table, text, length, lines)) return std::nullopt;
    return lines.Take(Text);
  }
  std::size_t start = 0;
  while (true) {
    const std::size_t end = FindCr(text, start, length);
    if (end < length && (end + 1 == length || text[end + 1] != u'\n')) return std::nullopt;
    AddEntries<kBySyllable>(table, text + start, end - start, lines.readings(), lines.characters());
    if (!lines.EndLine(0, end == length)) return std::nullopt;
    if (end == length) break;
    start = end + 2;
  }
  return lines.Take(Text);
}

template <bool kBySyllable>
std::u16string Annotate(const CharTable& table, std::u16string& Text, std::int16_t CharNum) {
  const std::size_t length = AppendGuardUnits(Text);
  if (length == 0) return std::u16string();
  if (auto result = AnnotateByLines<kBySyllable>(table, Text, length, CharNum)) {
    return std::move(*result);
  }
  return AnnotateWhole<kBySyllable>(table, Text, length, CharNum);
}

}  // namespace

std::u16string AnnotateByWord(const CharTable& table, std::u16string& Text, std::int16_t CharNum) {
  return Annotate<false>(table, Text, CharNum);
}

std::u16string AnnotateBySyllable(const CharTable& table, std::u16string& Text,
                                  std::int16_t CharNum) {
  return Annotate<true>(table, Text, CharNum);
}

std::u16string AnnotateWholeText(const CharTable& table, std::u16string& Text, std::int16_t CharNum,
                                 bool by_syllable) {
  const std::size_t length = AppendGuardUnits(Text);
  if (length == 0) return std::u16string();
  return by_syllable ? AnnotateWhole<true>(table, Text, length, CharNum)
                     : AnnotateWhole<false>(table, Text, length, CharNum);
}

}  // namespace tolvi
