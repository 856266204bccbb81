#include "convert/capitals.h"

#include <array>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The readings-only pass has a second form, 64 units at a time with
// AVX-512, chosen at run time on x86-64 builds of GCC and Clang. Not on
// Windows: its x86-64 calling convention keeps the stack 16-byte aligned
// only, and GCC may spill 64-byte vectors there with aligned moves.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(_WIN32)
#define TOLVI_CAPITALS_WIDE 1
#include <immintrin.h>
#endif

#include "dictionary/text_marks.h"

namespace tolvi {

namespace {

constexpr char16_t CapitalOfUnit(char16_t c) {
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

constexpr bool IsCapitalUnit(char16_t c) {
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

}  // namespace

char16_t CapitalOf(char16_t c) { return CapitalOfUnit(c); }

bool IsCapital(char16_t c) { return IsCapitalUnit(c); }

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

constexpr bool IsIndent(char16_t c) { return c == u' ' || c == u'\u3000'; }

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

namespace capitals_internal {

void CapitalizeSentencesScalar(char16_t* result, std::size_t size) {
  if (size == 0) return;
  bool CapitalNext = IsIndent(result[0]);
  for (std::size_t p = 0; p < size; ++p) {
    if (!CapitalNext) {  // nothing but a CR or a sentence mark matters now
      p = FindArming(result, p, size, kArmingSentence);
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

}  // namespace capitals_internal

#if defined(TOLVI_CAPITALS_WIDE)

namespace {

// The wide form of the readings-only pass sees the text as events: a unit
// that arms a capital (a sentence mark, a CR followed by LF and an indent),
// a unit that clears it (a letter of the set, a capital, any other CR), and
// units that leave it as it is. A letter gets its capital exactly when the
// nearest event before it arms. With one bit a unit in 64-bit masks, A the
// arming events and E all events, adding A << 1 to ~E carries each arming
// bit over the units that are no event up to the next event, so
// (~E + (A << 1)) & E holds the events that follow an arming one, and the
// letters among them get their capitals. The carry out of the addition is
// the pending capital at the end of the 64 units, the carry into the next.
//
// Each unit gets a class byte of the bits below. Units below U+0080 take it
// from a 128-entry table, packed to bytes 64 at a time. The few units from
// U+0080 up that have a class (toned letters and capitals, the fullwidth and
// ideographic marks, U+3000) are the keys of a 64-slot hash table: the high
// half of the unit times kHashFactor picks the slot, and a unit has the
// slot's class only when it is the slot's key.
enum : std::uint8_t {
  kLetter = 1,   // a letter of the set
  kEvent = 2,    // a letter, a capital, a sentence mark or a CR
  kMark = 4,     // a sentence mark
  kCr = 8,
  kLf = 16,
  kIndent = 32,  // U+0020 or U+3000
};

constexpr std::uint8_t ClassOf(char16_t c) {
  const bool letter = CapitalOfUnit(c) != u'\0';
  const bool mark = IsSentenceMark(c);
  std::uint8_t bits = 0;
  if (letter) bits |= kLetter;
  if (letter || IsCapitalUnit(c) || mark || c == u'\r') bits |= kEvent;
  if (mark) bits |= kMark;
  if (c == u'\r') bits |= kCr;
  if (c == u'\n') bits |= kLf;
  if (IsIndent(c)) bits |= kIndent;
  return bits;
}

constexpr std::array<std::uint8_t, 128> kAsciiClasses = [] {
  std::array<std::uint8_t, 128> classes{};
  for (std::size_t i = 0; i < classes.size(); ++i) classes[i] = ClassOf(static_cast<char16_t>(i));
  return classes;
}();

constexpr std::uint16_t kHashFactor = 43185;
constexpr std::size_t kSlots = 64;
constexpr std::size_t SlotOf(char16_t c) {
  return ((std::uint32_t{c} * kHashFactor) >> 16) % kSlots;
}

struct HashTable {
  std::array<char16_t, kSlots> keys{};        // U+0000, of class 0, where free
  std::array<std::uint16_t, kSlots> classes{};
  std::array<char16_t, kSlots> capitals{};    // a letter's capital
  bool collision = false;
};

// The keys: the units from U+0080 up with a class, which are the toned
// letters and capitals of the set (all below U+0300), the marks and U+3000.
constexpr HashTable kWideUnits = [] {
  HashTable table;
  auto add = [&table](char16_t c) {
    if (c < 0x80 || ClassOf(c) == 0 || table.keys[SlotOf(c)] == c) return;
    const std::size_t slot = SlotOf(c);
    if (table.keys[slot] != u'\0') table.collision = true;
    table.keys[slot] = c;
    table.classes[slot] = ClassOf(c);
    table.capitals[slot] = CapitalOfUnit(c);
  };
  for (std::uint32_t i = 0x80; i < 0x300; ++i) add(static_cast<char16_t>(i));
  for (const char16_t mark : kSentenceMarks) add(mark);
  add(u'\u3000');
  return table;
}();
static_assert(!kWideUnits.collision, "two units with a class share a slot: choose another kHashFactor");
static_assert(ClassOf(u'\0') == 0, "free slots and the units past the end must have no class");
static_assert(ClassOf(u'\x7F') == 0, "units from U+0080 up are looked up as U+007F");

#define TOLVI_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi,bmi2")))

struct WideTables {
  __m512i ascii_low, ascii_high;  // kAsciiClasses
  __m512i keys_low, keys_high, classes_low, classes_high, capitals_low, capitals_high;
};

TOLVI_AVX512 inline WideTables LoadWideTables() {
  return {_mm512_loadu_si512(kAsciiClasses.data()),
          _mm512_loadu_si512(kAsciiClasses.data() + 64),
          _mm512_loadu_si512(kWideUnits.keys.data()),
          _mm512_loadu_si512(kWideUnits.keys.data() + 32),
          _mm512_loadu_si512(kWideUnits.classes.data()),
          _mm512_loadu_si512(kWideUnits.classes.data() + 32),
          _mm512_loadu_si512(kWideUnits.capitals.data()),
          _mm512_loadu_si512(kWideUnits.capitals.data() + 32)};
}

// The masks of 64 units, one bit a unit, and the units' capitals.
struct Block {
  std::uint64_t letters, events, marks, cr, lf, indent;
  __m512i capitals[2];  // units 0-31 and 32-63
};

// The class words of 32 units from U+0080 up (0 for the others), and their
// capitals (a..z and U+0080 up; others are never written).
TOLVI_AVX512 inline __m512i WideClasses(__m512i units, const WideTables& t, __m512i& capitals) {
  const __m512i slot = _mm512_mulhi_epu16(units, _mm512_set1_epi16(static_cast<short>(kHashFactor)));
  const __mmask32 key = _mm512_cmpeq_epi16_mask(
      units, _mm512_permutex2var_epi16(t.keys_low, slot, t.keys_high));
  capitals = _mm512_mask_mov_epi16(_mm512_sub_epi16(units, _mm512_set1_epi16(0x20)), key,
                                   _mm512_permutex2var_epi16(t.capitals_low, slot, t.capitals_high));
  return _mm512_maskz_permutex2var_epi16(key, t.classes_low, slot, t.classes_high);
}

// Classifies text[p, p + 64); with kTail, only text[p, size), the rest as
// U+0000.
template <bool kTail>
TOLVI_AVX512 inline Block Classify(const char16_t* text, std::size_t p, std::size_t size,
                                   const WideTables& t) {
  __m512i low, high;
  if (kTail) {
    const std::size_t left = size - p;  // 1 to 64
    const std::uint64_t units = _bzhi_u64(~std::uint64_t{0}, static_cast<unsigned>(left));
    low = _mm512_maskz_loadu_epi16(static_cast<__mmask32>(units), text + p);
    high = _mm512_maskz_loadu_epi16(static_cast<__mmask32>(units >> 32), text + p + 32);
  } else {
    low = _mm512_loadu_si512(text + p);
    high = _mm512_loadu_si512(text + p + 32);
  }
  Block block;
  const __m512i wide = _mm512_packus_epi16(WideClasses(low, t, block.capitals[0]),
                                           WideClasses(high, t, block.capitals[1]));
  // Units from U+0080 up become 0x7F, of no class, before they are packed to
  // bytes (packed as they are, those from U+8000 up would become 0x00).
  const __m512i del = _mm512_set1_epi16(0x7F);
  const __m512i bytes =
      _mm512_packus_epi16(_mm512_min_epu16(low, del), _mm512_min_epu16(high, del));
  const __m512i ascii = _mm512_permutex2var_epi8(t.ascii_low, bytes, t.ascii_high);
  // The packs interleave the two halves by eight units; this puts them in order.
  // (The zero-masking form, as GCC 12 warns of the plain one's undefined source.)
  const __m512i classes = _mm512_maskz_permutexvar_epi64(
      0xFF, _mm512_set_epi64(7, 5, 3, 1, 6, 4, 2, 0), _mm512_or_si512(ascii, wide));
  const auto has = [&classes](std::uint8_t bit) TOLVI_AVX512 {
    return static_cast<std::uint64_t>(
        _mm512_test_epi8_mask(classes, _mm512_set1_epi8(static_cast<char>(bit))));
  };
  block.letters = has(kLetter);
  block.events = has(kEvent);
  block.marks = has(kMark);
  block.cr = has(kCr);
  block.lf = has(kLf);
  block.indent = has(kIndent);
  return block;
}

// Gives the letters of `block`, at text + p, their capitals where the
// nearest event before them arms; `next` is the block after it (all 0 past
// the end), for a CR's look-ahead.
TOLVI_AVX512 inline void Finish(char16_t* text, std::size_t p, const Block& block,
                                const Block& next, unsigned char& pending) {
  const std::uint64_t lf_after = (block.lf >> 1) | (next.lf << 63);
  const std::uint64_t indent_two_after = (block.indent >> 2) | (next.indent << 62);
  const std::uint64_t arming = block.marks | (block.cr & lf_after & indent_two_after);
  unsigned long long sum;
  const unsigned char carry = _addcarry_u64(pending, ~block.events, arming << 1, &sum);
  pending = static_cast<unsigned char>(carry | (arming >> 63));
  const std::uint64_t change = sum & block.letters;
  _mm512_mask_storeu_epi16(text + p, static_cast<__mmask32>(change), block.capitals[0]);
  _mm512_mask_storeu_epi16(text + p + 32, static_cast<__mmask32>(change >> 32),
                           block.capitals[1]);
}

TOLVI_AVX512 void CapitalizeSentencesAvx512(char16_t* text, std::size_t size) {
  const WideTables t = LoadWideTables();
  unsigned char pending = IsIndent(text[0]) ? 1 : 0;
  const std::size_t full = size / 64 * 64;
  if (full == 0) {
    const Block only = Classify<true>(text, 0, size, t);
    Finish(text, 0, only, Block{}, pending);
    return;
  }
  Block block = Classify<false>(text, 0, size, t);
  std::size_t p = 0;
  for (; p + 64 < full; p += 64) {
    const Block next = Classify<false>(text, p + 64, size, t);
    Finish(text, p, block, next, pending);
    block = next;
  }
  if (full < size) {
    const Block tail = Classify<true>(text, full, size, t);
    Finish(text, p, block, tail, pending);
    Finish(text, full, tail, Block{}, pending);
  } else {
    Finish(text, p, block, Block{}, pending);
  }
}

bool HasAvx512() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("bmi2");
  }();
  return has;
}

}  // namespace

#endif  // TOLVI_CAPITALS_WIDE

namespace capitals_internal {

bool CapitalizeSentencesWide(char16_t* result, std::size_t size) {
#if defined(TOLVI_CAPITALS_WIDE)
  if (!HasAvx512()) return false;
  if (size != 0) CapitalizeSentencesAvx512(result, size);
  return true;
#else
  static_cast<void>(result);
  static_cast<void>(size);
  return false;
#endif
}

}  // namespace capitals_internal

void CapitalizeSentences(std::u16string& result) {
  if (!capitals_internal::CapitalizeSentencesWide(result.data(), result.size())) {
    capitals_internal::CapitalizeSentencesScalar(result.data(), result.size());
  }
}

}  // namespace tolvi
