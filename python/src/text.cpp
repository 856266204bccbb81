#include "text.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "tools/cli/batches.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define TOLVI_PYTHON_SSE2 1
#else
#define TOLVI_PYTHON_SSE2 0
#endif
// AVX-512 forms of the plain copies, compiled for processors that have it
// beside the SSE2 ones (GCC and Clang, x86-64; not on Windows, where GCC
// may keep 64-byte vectors on a stack aligned to 16 bytes only).
#if defined(__GNUC__) && defined(__x86_64__) && !defined(_WIN32)
#include <immintrin.h>
#define TOLVI_PYTHON_WIDE 1
#else
#define TOLVI_PYTHON_WIDE 0
#endif

namespace tolvi::python {

namespace {

// Units of engine text (for a str, code points) converted per call of the
// engine, cut at a line break. The result does not depend on it; a batch of this size keeps the
// engine's working set in the caches, which makes batches faster than one
// call for a whole text of megabytes.
constexpr std::size_t kBatchUnits = std::size_t{1} << 16;

using cli::Batch;
using cli::BatchReader;
using cli::IoError;
using toolbox::FileSource;

class MemorySource : public cli::ByteSource {
 public:
  explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
  std::size_t Read(char* buffer, std::size_t size) override {
    const std::size_t count = std::min(size, bytes_.size());
    std::memcpy(buffer, bytes_.data(), count);
    bytes_.remove_prefix(count);
    return count;
  }

 private:
  std::string_view bytes_;
};

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File Open(const std::filesystem::path& path, const char* mode, const char* what) {
  File file(std::fopen(path.c_str(), mode));
  if (!file) throw IoError(path.string() + ": cannot open " + what + ": " + std::strerror(errno));
  return file;
}

cli::ConvertSettings Settings(Layout layout) {
  cli::ConvertSettings settings;
  settings.Flag0 = layout.Flag0;
  settings.flag1 = layout.flag1;
  settings.encoding = cli::Encoding::kUtf8;
  return settings;
}

}  // namespace

std::string ConvertUtf8(Pinyin& pinyin, std::string_view text, Layout layout,
                        const std::string& name) {
  MemorySource source(text);
  cli::ReaderOptions options;
  // Batches of the same size as for a str (the command's result does not
  // depend on where it cuts them), decoded a piece at a time.
  options.batch_units = kBatchUnits;
  options.chunk_bytes = kBatchUnits;
  options.name = name;
  BatchReader reader(source, options);
  const cli::ConvertSettings settings = Settings(layout);
  std::string out;
  Batch batch;
  while (reader.Next(batch)) {
    std::string bytes = cli::ConvertBatch(pinyin, batch, settings, nullptr);
    if (out.empty()) {
      out = std::move(bytes);
    } else {
      out += bytes;
    }
  }
  return out;
}

namespace {

// Code points looked at together: when none of a group needs more than a
// copy (the usual case), the group is copied whole, with vector
// instructions where the machine has them; otherwise its code points are
// taken one at a time.
constexpr std::size_t kGroup = 8;
// Units the wide loops (below) take at a time.
constexpr std::size_t kWideUnits = 32;

inline bool IsSurrogate(std::uint32_t value) { return value - 0xD800u < 0x800u; }

// Writes the group of source code points at `in` to `out` as UTF-16 when
// none of them needs care (a surrogate, one above U+FFFF, or `line_feed`),
// or, where the machine has vector instructions, when the one that needs
// care is a single `line_feed`, which gets its CR. Returns how many units
// it wrote (eight or nine), or 0 when the group needs more; `out` then
// holds anything.
template <class CodePoint>
inline int WriteSourceGroup(const CodePoint* in, char16_t* out, std::int32_t line_feed) {
  bool special = false;
  for (std::size_t k = 0; k < kGroup; ++k) {
    const std::uint32_t value = in[k];
    special |= value > 0xFFFF || IsSurrogate(value) || value == static_cast<std::uint32_t>(line_feed);
    out[k] = static_cast<char16_t>(value);
  }
  return special ? 0 : static_cast<int>(kGroup);
}

// What the largest unit of a piece of the engine's result tells (its
// level, see ResultRoom: 0 below 0x80, 1 below 0x100, else at least 2),
// gathered as its groups are written: the largest of the units taken one
// at a time, and where the machine has vector instructions the bits of
// the others ored lane by lane, which are below 0x80 or 0x100 exactly when
// all those units are.
struct UnitMax {
  char16_t single = 0;
#if TOLVI_PYTHON_SSE2
  __m128i lanes = _mm_setzero_si128();
#endif
  void Add(char16_t unit) { single = std::max(single, unit); }
  // A unit of the piece's level.
  char16_t Value() const;
};

// Writes the group of result units at `in` to `out` as code points of the
// width of `Out` when none of them is a surrogate or a CR of LF text, or,
// where the machine has vector instructions, when the one that is, is a
// single CR followed by LF (in the group, or as the unit after it, before
// `end`), which is dropped. Returns how many code points it wrote (eight
// or seven), or 0 when the group needs more; `out` then holds anything,
// up to eight code points. Either way the group's units are in `max`.
template <class Out>
inline int WriteResultGroup(const char16_t* in, const char16_t* end, Out* out, bool lf_text,
                            UnitMax& max) {
  static_cast<void>(end);
  bool special = false;
  for (std::size_t k = 0; k < kGroup; ++k) {
    special |= IsSurrogate(in[k]) || (lf_text && in[k] == u'\r');
    max.Add(in[k]);
    out[k] = static_cast<Out>(in[k]);
  }
  return special ? 0 : static_cast<int>(kGroup);
}

#if TOLVI_PYTHON_SSE2
inline __m128i Load(const void* at) { return _mm_loadu_si128(static_cast<const __m128i*>(at)); }
inline void Store(void* at, __m128i value) { _mm_storeu_si128(static_cast<__m128i*>(at), value); }
inline __m128i All(int unit) { return _mm_set1_epi16(static_cast<short>(unit)); }

// Which of eight sixteen-bit lanes lie below lane `lane`, and which is it.
inline __m128i LanesBelow(int lane) {
  return _mm_cmpgt_epi16(All(lane), _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7));
}
inline __m128i LaneAt(int lane) {
  return _mm_cmpeq_epi16(All(lane), _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7));
}

// The lane of the one lane set in a mask of _mm_movemask_epi8 over
// sixteen-bit lanes, or -1 when none or several are set.
inline int SingleLane(unsigned mask) {
  if (mask == 0) return -1;
  const int bit = std::countr_zero(mask);
  return mask >> bit == 3u ? bit / 2 : -1;
}

// Writes the eight units of `units` with a CR put before the one at lane
// `lane` (an LF): nine units; for lane 8 the units as they are, eight (and
// a ninth past them, which what follows overwrites).
inline int WriteWithCr(__m128i units, int lane, char16_t* out) {
  const __m128i below = LanesBelow(lane);
  const __m128i at = LaneAt(lane);
  const __m128i up = _mm_slli_si128(units, 2);  // lane k holds lane k - 1
  Store(out, _mm_or_si128(_mm_or_si128(_mm_and_si128(below, units), _mm_and_si128(at, All('\r'))),
                          _mm_andnot_si128(_mm_or_si128(below, at), up)));
  out[kGroup] = static_cast<char16_t>(_mm_extract_epi16(units, 7));
  return static_cast<int>(kGroup) + static_cast<int>(lane < static_cast<int>(kGroup));
}

// Source groups as sixteen-bit lanes: whether each is a `line_feed`, and
// whether each needs other care.
inline int WriteSourceLanes(__m128i units, __m128i line_feeds, __m128i others, char16_t* out) {
  // One bit a lane.
  const unsigned feeds = static_cast<unsigned>(_mm_movemask_epi8(line_feeds)) & 0x5555u;
  if (_mm_movemask_epi8(others) != 0 || (feeds & (feeds - 1)) != 0) return 0;
  // No line feed or one, without a branch (which one is not foreseeable):
  // lane 8 for none, which WriteWithCr writes as the plain copy.
  return WriteWithCr(units, std::countr_zero(feeds | 0x10000u) / 2, out);
}

template <>
inline int WriteSourceGroup(const std::uint32_t* in, char16_t* out, std::int32_t line_feed) {
  // Signed packing, the lanes moved down by 0x8000 and back: code points
  // beyond U+FFFF come out as U+FFFF, which (as U+FFFF itself, rare)
  // therefore goes the slow way, as surrogates do.
  const __m128i bias = _mm_set1_epi32(0x8000);
  const __m128i units = _mm_xor_si128(
      _mm_packs_epi32(_mm_sub_epi32(Load(in), bias), _mm_sub_epi32(Load(in + 4), bias)),
      All(0x8000));
  const __m128i others = _mm_or_si128(_mm_cmpeq_epi16(units, All(0xFFFF)),
                                      _mm_cmpeq_epi16(_mm_and_si128(units, All(0xF800)), All(0xD800)));
  return WriteSourceLanes(units, _mm_cmpeq_epi16(units, All(line_feed)), others, out);
}

template <>
inline int WriteSourceGroup(const std::uint16_t* in, char16_t* out, std::int32_t line_feed) {
  const __m128i units = Load(in);
  return WriteSourceLanes(units, _mm_cmpeq_epi16(units, All(line_feed)),
                          _mm_cmpeq_epi16(_mm_and_si128(units, All(0xF800)), All(0xD800)), out);
}

template <>
inline int WriteSourceGroup(const std::uint8_t* in, char16_t* out, std::int32_t line_feed) {
  const __m128i units = _mm_unpacklo_epi8(
      _mm_loadl_epi64(static_cast<const __m128i*>(static_cast<const void*>(in))),
      _mm_setzero_si128());
  return WriteSourceLanes(units, _mm_cmpeq_epi16(units, All(line_feed)), _mm_setzero_si128(),
                          out);
}

// Eight result units as code points of the width of `Out` (one-byte
// widths are written only where every unit is below 0x100).
inline void StoreUnits(char16_t* out, __m128i units) { Store(out, units); }
inline void StoreUnits(char32_t* out, __m128i units) {
  Store(out, _mm_unpacklo_epi16(units, _mm_setzero_si128()));
  Store(out + 4, _mm_unpackhi_epi16(units, _mm_setzero_si128()));
}
inline void StoreUnits(std::uint8_t* out, __m128i units) {
  _mm_storel_epi64(static_cast<__m128i*>(static_cast<void*>(out)), _mm_packus_epi16(units, units));
}

template <class Out>
inline int WriteResultLanes(const char16_t* in, const char16_t* end, Out* out, bool lf_text,
                            UnitMax& max) {
  static_cast<void>(end);  // in + kGroup < end: the unit after the group is read
  const __m128i units = Load(in);
  max.lanes = _mm_or_si128(max.lanes, units);
  if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(units, All(0xF800)), All(0xD800))) != 0) {
    return 0;
  }
  if (!lf_text) {
    StoreUnits(out, units);
    return static_cast<int>(kGroup);
  }
  // No CR, or one followed by LF, which is dropped: the lanes above it move
  // down one, without a branch (where a line ends is not foreseeable). The
  // last lane then holds 0, a ninth code point written past the seven,
  // which what follows the group overwrites (units follow it, and any
  // units give at least one code point).
  const __m128i returns = _mm_cmpeq_epi16(units, All('\r'));
  const __m128i feeds_after = _mm_cmpeq_epi16(Load(in + 1), All('\n'));
  const unsigned lanes = static_cast<unsigned>(_mm_movemask_epi8(returns)) & 0x5555u;
  if (_mm_movemask_epi8(_mm_andnot_si128(feeds_after, returns)) != 0 ||
      (lanes & (lanes - 1)) != 0) {
    return 0;
  }
  const int lane = std::countr_zero(lanes | 0x10000u) / 2;  // 8 for none
  const __m128i below = LanesBelow(lane);
  StoreUnits(out, _mm_or_si128(_mm_and_si128(below, units),
                               _mm_andnot_si128(below, _mm_srli_si128(units, 2))));
  return static_cast<int>(kGroup) - static_cast<int>(lane < static_cast<int>(kGroup));
}

template <>
inline int WriteResultGroup(const char16_t* in, const char16_t* end, char16_t* out, bool lf_text,
                            UnitMax& max) {
  return WriteResultLanes(in, end, out, lf_text, max);
}
template <>
inline int WriteResultGroup(const char16_t* in, const char16_t* end, char32_t* out, bool lf_text,
                            UnitMax& max) {
  return WriteResultLanes(in, end, out, lf_text, max);
}
template <>
inline int WriteResultGroup(const char16_t* in, const char16_t* end, std::uint8_t* out,
                            bool lf_text, UnitMax& max) {
  return WriteResultLanes(in, end, out, lf_text, max);
}
#endif

char16_t UnitMax::Value() const {
#if TOLVI_PYTHON_SSE2
  alignas(16) std::uint16_t values[kGroup];
  _mm_store_si128(static_cast<__m128i*>(static_cast<void*>(values)), lanes);
  std::uint16_t bits = 0;
  for (const std::uint16_t value : values) bits |= value;
  return std::max(single, static_cast<char16_t>(bits));
#else
  return single;
#endif
}

// The wide loops: the plain copies of source code points and result units
// 32 units at a time with AVX-512, where the processor has it (chosen at
// run time; the build targets any x86-64). They stop at the first block of
// 32 that needs more than they do, which the group loops then take.
#if TOLVI_PYTHON_WIDE
#define TOLVI_PYTHON_WIDE_TARGET \
  __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi2,bmi,bmi2,popcnt")))

TOLVI_PYTHON_WIDE_TARGET inline __m512i AllWide(int unit) {
  return _mm512_set1_epi16(static_cast<short>(unit));
}
TOLVI_PYTHON_WIDE_TARGET inline __mmask32 SurrogatesWide(__m512i units) {
  return _mm512_cmpeq_epi16_mask(_mm512_and_si512(units, AllWide(0xF800)), AllWide(0xD800));
}

// 32 source code points as sixteen-bit units, and the lanes that need other
// care than a CR before a line feed: a surrogate, and in a four-byte str a
// code point beyond U+FFFF (which saturates to U+FFFF, as U+FFFF itself
// does).
TOLVI_PYTHON_WIDE_TARGET inline __m512i SourceWide(const std::uint32_t* in, __mmask32& others) {
  const __m256i low = _mm512_cvtusepi32_epi16(_mm512_loadu_si512(in));
  const __m256i high = _mm512_cvtusepi32_epi16(_mm512_loadu_si512(in + 16));
  const __m512i units = _mm512_inserti64x4(_mm512_castsi256_si512(low), high, 1);
  others = SurrogatesWide(units) | _mm512_cmpeq_epi16_mask(units, AllWide(0xFFFF));
  return units;
}
TOLVI_PYTHON_WIDE_TARGET inline __m512i SourceWide(const std::uint16_t* in, __mmask32& others) {
  const __m512i units = _mm512_loadu_si512(in);
  others = SurrogatesWide(units);
  return units;
}
TOLVI_PYTHON_WIDE_TARGET inline __m512i SourceWide(const std::uint8_t* in, __mmask32& others) {
  others = 0;
  return _mm512_cvtepu8_epi16(_mm256_loadu_si256(static_cast<const __m256i*>(
      static_cast<const void*>(in))));
}

// Writes the 16 units in the low lanes of `units` with a CR before each of
// those that `feeds` marks, and returns how many units that makes. Each
// unit takes two places, a CR's (there only before a line feed) and its
// own: the units' lanes are the odd places among those there.
TOLVI_PYTHON_WIDE_TARGET inline unsigned WriteHalfWide(__m512i units, unsigned feeds,
                                                       char16_t* out) {
  const unsigned places = 0xAAAAAAAAu | _pdep_u32(feeds, 0x55555555u);
  const __mmask32 own = _pext_u32(0xAAAAAAAAu, places);
  _mm512_storeu_si512(out, _mm512_mask_expand_epi16(AllWide('\r'), own, units));
  return 16 + static_cast<unsigned>(_mm_popcnt_u32(feeds));
}

// The engine text of text[i, end), blocks of 32 code points while none
// needs more than a CR before a line feed, while `out` has room for 64
// units before `limit`. Returns the index of the first code point left.
template <class CodePoint>
TOLVI_PYTHON_WIDE_TARGET std::size_t FillWide(const CodePoint* text, std::size_t i,
                                              std::size_t end, std::int32_t line_feed,
                                              char16_t*& out_at, const char16_t* limit) {
  char16_t* out = out_at;
  const __m512i feed = AllWide(line_feed);
  while (end - i >= kWideUnits && limit - out >= static_cast<std::ptrdiff_t>(2 * kWideUnits)) {
    __mmask32 others = 0;
    const __m512i units = SourceWide(text + i, others);
    if (others != 0) break;
    const __mmask32 feeds = _mm512_cmpeq_epi16_mask(units, feed);
    out += WriteHalfWide(units, feeds & 0xFFFFu, out);
    out += WriteHalfWide(_mm512_castsi256_si512(_mm512_extracti64x4_epi64(units, 1)),
                         feeds >> 16, out);
    i += kWideUnits;
  }
  out_at = out;
  return i;
}

// 32 result units (none above 0xFF where `Out` is one byte) as code points
// of the width of `Out`, the first `count` of them kept.
TOLVI_PYTHON_WIDE_TARGET inline void StoreWide(char32_t* out, __m512i units) {
  _mm512_storeu_si512(out, _mm512_cvtepu16_epi32(_mm512_castsi512_si256(units)));
  _mm512_storeu_si512(out + 16, _mm512_cvtepu16_epi32(_mm512_extracti64x4_epi64(units, 1)));
}
TOLVI_PYTHON_WIDE_TARGET inline void StoreWide(char16_t* out, __m512i units) {
  _mm512_storeu_si512(out, units);
}
TOLVI_PYTHON_WIDE_TARGET inline void StoreWide(std::uint8_t* out, __m512i units) {
  _mm256_storeu_si256(static_cast<__m256i*>(static_cast<void*>(out)),
                      _mm512_cvtepi16_epi8(units));
}

// Writes result units from `in` to `out` (see WritePiece), blocks of 32
// while none holds a surrogate or, in LF text, a CR that no LF follows
// (the CR of each CR LF dropped), each block followed by a unit before
// `end`. Ors the units written into `lanes`; returns past them.
template <class Out>
TOLVI_PYTHON_WIDE_TARGET const char16_t* WriteResultWide(const char16_t* in, const char16_t* end,
                                                         Out*& out_at, bool lf_text,
                                                         __m128i& lanes) {
  Out* out = out_at;
  // In CR LF text no CR is dropped: U+D800 stands for it, which a
  // surrogate already sends the other way.
  const __m512i line_return = AllWide(lf_text ? '\r' : 0xD800);
  __m512i bits = _mm512_setzero_si512();
  while (static_cast<std::size_t>(end - in) > kWideUnits) {
    const __m512i units = _mm512_loadu_si512(in);
    const __mmask32 returns = _mm512_cmpeq_epi16_mask(units, line_return);
    const __mmask32 feeds = _mm512_cmpeq_epi16_mask(_mm512_loadu_si512(in + 1), AllWide('\n'));
    if ((SurrogatesWide(units) | (returns & ~feeds)) != 0) break;
    bits = _mm512_or_si512(bits, units);
    const __mmask32 kept = ~returns;
    StoreWide(out, _mm512_maskz_compress_epi16(kept, units));
    out += _mm_popcnt_u32(kept);
    in += kWideUnits;
  }
  const __m256i half = _mm256_or_si256(_mm512_castsi512_si256(bits),
                                       _mm512_extracti64x4_epi64(bits, 1));
  lanes = _mm_or_si128(lanes, _mm_or_si128(_mm256_castsi256_si128(half),
                                           _mm256_extracti128_si256(half, 1)));
  out_at = out;
  return in;
}
#endif

// Whether the wide loops run here.
bool WideLoops() {
#if TOLVI_PYTHON_WIDE
  static const bool wide = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi2") &&
           __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&
           __builtin_cpu_supports("popcnt");
  }();
  return wide;
#else
  return false;
#endif
}

// Where the batch starting at `start` ends: just past the last line break
// at or before start + kBatchUnits (in LF text each LF, in CR LF text each
// LF after a CR), else past the first one after that; the end of the text
// when there is none, or when the rest fits in one batch. Every batch but
// the last is followed by at least one code point, so that none is the
// empty tail of the text.
template <class CodePoint>
std::size_t BatchEnd(const CodePoint* text, std::size_t size, std::size_t start, bool lf_text) {
  if (size - start <= kBatchUnits) return size;
  const auto is_break = [&](std::size_t end) {  // a line break just before `end`
    return text[end - 1] == CodePoint{'\n'} &&
           (lf_text || (end - 2 >= start && text[end - 2] == CodePoint{'\r'}));
  };
  for (std::size_t end = start + kBatchUnits; end > start + 1; --end) {
    if (is_break(end)) return end;
  }
  for (std::size_t end = start + kBatchUnits + 1; end < size; ++end) {
    if (is_break(end)) return end;
  }
  return size;
}

// The engine text of text[start, end) into `units`: code points above
// U+FFFF as surrogate pairs, each LF of LF text as CR LF. Returns false,
// with the index of the code point in `fault`, at a surrogate code point.
template <class CodePoint>
bool FillBatch(const CodePoint* text, std::size_t start, std::size_t end, bool lf_text, bool wide,
               std::u16string& units, std::size_t& fault) {
  // Free room kept for a wide block, whatever it holds: 32 code points and
  // a CR before each.
  constexpr std::size_t kRoom = 2 * kWideUnits;
  // Room for the code points and a quarter more (CR before LF, surrogate
  // pairs), made larger should a text need it: the room is cleared as it
  // is made, so it is not made twice as large as most texts need.
  units.resize((end - start) + (end - start) / 4 + kRoom);
  char16_t* out = units.data();
  char16_t* limit = out + units.size();
  const auto make_room = [&] {
    if (static_cast<std::size_t>(limit - out) >= kRoom) return;
    const auto written = static_cast<std::size_t>(out - units.data());
    units.resize(2 * units.size());
    out = units.data() + written;
    limit = units.data() + units.size();
  };
  // One code point of a group that needs more than a copy.
  const auto put = [&](std::size_t i) {
    const std::uint32_t value = text[i];
    if (value == u'\n' && lf_text) {
      *out++ = u'\r';
      *out++ = u'\n';
    } else if (value > 0xFFFF) {
      *out++ = static_cast<char16_t>(0xD800 + ((value - 0x10000) >> 10));
      *out++ = static_cast<char16_t>(0xDC00 + ((value - 0x10000) & 0x3FF));
    } else if (IsSurrogate(value)) {
      fault = i;
      return false;
    } else {
      *out++ = static_cast<char16_t>(value);
    }
    return true;
  };
  // The LF a group must not hold to be copied whole. CR LF text has none:
  // U+D800 stands for it there, a surrogate, which sends its group the slow
  // way anyway (any value a unit may hold would give that unit a CR).
  const std::int32_t line_feed = lf_text ? std::int32_t{'\n'} : 0xD800;
  std::size_t i = start;
  // Where the wide loop is tried again after it stopped: past the block
  // it stopped at, which the groups take.
  std::size_t wide_from = wide ? start : end;
  for (; end - i >= kGroup; i += kGroup) {
    make_room();
#if TOLVI_PYTHON_WIDE
    if (i >= wide_from) {
      i = FillWide(text, i, end, line_feed, out, limit);
      wide_from = i + kWideUnits;
      if (end - i < kGroup) break;
      make_room();
    }
#else
    static_cast<void>(wide_from);
#endif
    if (const int written = WriteSourceGroup(text + i, out, line_feed); written > 0) {
      out += written;
      continue;
    }
    for (std::size_t k = 0; k < kGroup; ++k) {
      if (!put(i + k)) return false;
    }
  }
  make_room();
  for (; i < end; ++i) {
    if (!put(i)) return false;
  }
  units.resize(static_cast<std::size_t>(out - units.data()));
  return true;
}

// The least level (see ResultRoom) that holds `point`.
inline int LevelOf(char32_t point) {
  return point < 0x80 ? 0 : point < 0x100 ? 1 : point < 0x10000 ? 2 : 3;
}

inline bool IsHigh(char16_t unit) { return unit - 0xD800u < 0x400u; }
inline bool IsLow(char16_t unit) { return unit - 0xDC00u < 0x400u; }

// The level and number of the code points of a piece of the engine's
// result (see WritePiece), its units alone (no unit before or after it):
// the level that of its largest unit (a surrogate left unpaired becomes
// U+FFFD, which a unit of U+D800 or more already puts at the level of the
// BMP), 3 when it holds a surrogate pair.
struct PieceTally {
  int level = 0;
  std::size_t code_points = 0;
};

PieceTally TallyPiece(std::u16string_view piece, bool lf_text) {
  const char16_t* const in = piece.data();
  const std::size_t size = piece.size();
  char16_t max_unit = 0;
  std::size_t pairs = 0;
  std::size_t line_breaks = 0;  // CR directly followed by LF
  std::size_t i = 0;
#if TOLVI_PYTHON_SSE2
  __m128i max_lanes = All(0x8000);
  // Counts a lane (a true compare is -1: subtracting it counts one),
  // added up before they can overflow.
  __m128i pair_lanes = _mm_setzero_si128();
  __m128i break_lanes = _mm_setzero_si128();
  const auto sum = [](__m128i& counts, std::size_t& total) {
    alignas(16) std::uint16_t values[kGroup];
    _mm_store_si128(static_cast<__m128i*>(static_cast<void*>(values)), counts);
    for (const std::uint16_t value : values) total += value;
    counts = _mm_setzero_si128();
  };
  std::size_t groups = 0;
  for (; i + kGroup + 1 <= size; i += kGroup) {
    const __m128i units = Load(in + i);
    const __m128i next = Load(in + i + 1);
    max_lanes = _mm_max_epi16(max_lanes, _mm_xor_si128(units, All(0x8000)));
    pair_lanes = _mm_sub_epi16(
        pair_lanes,
        _mm_and_si128(_mm_cmpeq_epi16(_mm_and_si128(units, All(0xFC00)), All(0xD800)),
                      _mm_cmpeq_epi16(_mm_and_si128(next, All(0xFC00)), All(0xDC00))));
    break_lanes = _mm_sub_epi16(break_lanes, _mm_and_si128(_mm_cmpeq_epi16(units, All('\r')),
                                                           _mm_cmpeq_epi16(next, All('\n'))));
    if (++groups == 0x7FFF) {
      sum(pair_lanes, pairs);
      sum(break_lanes, line_breaks);
      groups = 0;
    }
  }
  sum(pair_lanes, pairs);
  sum(break_lanes, line_breaks);
  alignas(16) std::uint16_t lanes[kGroup];
  _mm_store_si128(static_cast<__m128i*>(static_cast<void*>(lanes)), max_lanes);
  for (const std::uint16_t lane : lanes) {
    max_unit = std::max(max_unit, static_cast<char16_t>(lane ^ 0x8000));
  }
#endif
  for (; i < size; ++i) {
    max_unit = std::max(max_unit, in[i]);
    if (i + 1 < size) {
      pairs += static_cast<std::size_t>(IsHigh(in[i]) && IsLow(in[i + 1]));
      line_breaks += static_cast<std::size_t>(in[i] == u'\r' && in[i + 1] == u'\n');
    }
  }
  PieceTally tally;
  tally.level = pairs > 0 ? 3 : LevelOf(max_unit);
  tally.code_points = size - pairs - (lf_text ? line_breaks : 0);
  return tally;
}

// Writes a piece of the engine's result to `out` as code points of the
// width of `Out`: in LF text the CR of each CR LF dropped, surrogate pairs
// joined, an unpaired surrogate as U+FFFD. `pending` carries a unit from
// one piece to the next (0 for none): a last CR of LF text or a last high
// surrogate, which waits for the unit after it. Gathers the piece's largest
// unit in `max` (the pending unit counted with the piece it ends) and
// whether it joined a pair in `joined`. Returns how many code points it
// wrote; `out` needs room for the piece's units, one more, and a group.
template <class Out>
std::size_t WritePiece(std::u16string_view piece, bool lf_text, bool wide, char16_t& pending_unit,
                       Out* const start, UnitMax& piece_max, bool& piece_joined) {
  // Kept in registers while the code points are stored (stores through
  // `out`, a character type when one byte wide, may alias any memory).
  char16_t pending = pending_unit;
  UnitMax max = piece_max;
  bool joined = piece_joined;
  const auto write = [&](Out* done) {
    pending_unit = pending;
    piece_max = max;
    piece_joined = joined;
    return static_cast<std::size_t>(done - start);
  };
  const char16_t* in = piece.data();
  const char16_t* end = in + piece.size();
  Out* out = start;
  if (in == end) return write(out);
  if (pending != 0) {
    if (pending == u'\r') {
      if (*in != u'\n') *out++ = Out{'\r'};
    } else if (IsLow(*in)) {
      *out++ = static_cast<Out>(0x10000 + ((static_cast<char32_t>(pending) - 0xD800) << 10) +
                                (*in++ - 0xDC00u));
      joined = true;
    } else {
      *out++ = static_cast<Out>(0xFFFD);
    }
    pending = 0;
    if (in == end) return write(out);
  }
  if (const char16_t last = end[-1]; (lf_text && last == u'\r') || IsHigh(last)) {
    pending = last;
    max.Add(last);
    --end;
  }
  // One unit of a group that needs more than a copy; returns past it. A
  // CR or high surrogate at `end` is followed by the pending unit, which
  // is neither LF nor a low surrogate.
  const auto put = [&](const char16_t* at) {
    const char16_t unit = *at;
    max.Add(unit);
    if (unit == u'\r' && lf_text) {
      if (at + 1 == end || at[1] != u'\n') *out++ = Out{'\r'};
      return at + 1;
    }
    if (!IsSurrogate(unit)) {
      *out++ = static_cast<Out>(unit);
      return at + 1;
    }
    if (IsHigh(unit) && at + 1 != end && IsLow(at[1])) {
      *out++ = static_cast<Out>(0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                                (at[1] - 0xDC00u));
      joined = true;
      return at + 2;
    }
    *out++ = static_cast<Out>(0xFFFD);
    return at + 1;
  };
  // A group is written whole only when a unit follows it, which tells
  // whether a CR in its last lane ends a line.
#if TOLVI_PYTHON_SSE2
  // Two groups at once when neither holds a surrogate, a CR without an LF
  // after it or more than one CR (as most do), the CR of a line end
  // dropped without a branch (where lines end is not foreseeable); in CR
  // LF text the CR is looked for as U+D800, which a surrogate already
  // sends the other way.
  const __m128i line_return = All(lf_text ? '\r' : 0xD800);
  const auto drop_return = [](__m128i units, int lane) {  // lane 8: none
    const __m128i below = LanesBelow(lane);
    return _mm_or_si128(_mm_and_si128(below, units),
                        _mm_andnot_si128(below, _mm_srli_si128(units, 2)));
  };
#endif
  // Where the wide loop is tried again after it stopped (see FillBatch).
  const char16_t* wide_from = wide ? in : end;
  while (static_cast<std::size_t>(end - in) > kGroup) {
#if TOLVI_PYTHON_WIDE
    if (in >= wide_from) {
      in = WriteResultWide(in, end, out, lf_text, max.lanes);
      wide_from = in + kWideUnits;
      if (static_cast<std::size_t>(end - in) <= kGroup) break;
    }
#else
    static_cast<void>(wide_from);
#endif
#if TOLVI_PYTHON_SSE2
    if (static_cast<std::size_t>(end - in) > 2 * kGroup) {
      const __m128i low = Load(in);
      const __m128i high = Load(in + kGroup);
      const __m128i low_returns = _mm_cmpeq_epi16(low, line_return);
      const __m128i high_returns = _mm_cmpeq_epi16(high, line_return);
      const __m128i lone_returns = _mm_or_si128(
          _mm_andnot_si128(_mm_cmpeq_epi16(Load(in + 1), All('\n')), low_returns),
          _mm_andnot_si128(_mm_cmpeq_epi16(Load(in + kGroup + 1), All('\n')), high_returns));
      const __m128i surrogates =
          _mm_or_si128(_mm_cmpeq_epi16(_mm_and_si128(low, All(0xF800)), All(0xD800)),
                       _mm_cmpeq_epi16(_mm_and_si128(high, All(0xF800)), All(0xD800)));
      const unsigned low_lanes = static_cast<unsigned>(_mm_movemask_epi8(low_returns)) & 0x5555u;
      const unsigned high_lanes =
          static_cast<unsigned>(_mm_movemask_epi8(high_returns)) & 0x5555u;
      if ((static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(surrogates, lone_returns))) |
           (low_lanes & (low_lanes - 1)) | (high_lanes & (high_lanes - 1))) == 0) {
        max.lanes = _mm_or_si128(max.lanes, _mm_or_si128(low, high));
        const int low_lane = std::countr_zero(low_lanes | 0x10000u) / 2;
        const int high_lane = std::countr_zero(high_lanes | 0x10000u) / 2;
        StoreUnits(out, drop_return(low, low_lane));
        out += static_cast<int>(kGroup) - static_cast<int>(low_lane < static_cast<int>(kGroup));
        StoreUnits(out, drop_return(high, high_lane));
        out += static_cast<int>(kGroup) - static_cast<int>(high_lane < static_cast<int>(kGroup));
        in += 2 * kGroup;
        continue;
      }
    }
#endif
    if (const int written = WriteResultGroup(in, end, out, lf_text, max); written > 0) {
      out += written;
      in += kGroup;
      continue;
    }
    const char16_t* const group_end = in + kGroup;
    while (in < group_end) in = put(in);
  }
  while (in < end) in = put(in);
  return write(out);
}

// WritePiece at the width of `level`, `at` code points into `room`.
std::size_t WritePieceAt(int level, void* room, std::size_t at, std::u16string_view piece,
                         bool lf_text, bool wide, char16_t& pending, UnitMax& max, bool& joined) {
  switch (level) {
    case 0:
    case 1:
      return WritePiece(piece, lf_text, wide, pending, static_cast<std::uint8_t*>(room) + at, max,
                        joined);
    case 2:
      return WritePiece(piece, lf_text, wide, pending, static_cast<char16_t*>(room) + at, max,
                        joined);
    default:
      return WritePiece(piece, lf_text, wide, pending, static_cast<char32_t*>(room) + at, max,
                        joined);
  }
}

// Writes the unit still waiting at the end of the result (see WritePiece),
// which has no unit after it: a CR stays, a high surrogate (which put the
// level at the BMP's) becomes U+FFFD. Returns how many code points that is.
std::size_t WriteLastPending(int level, void* room, std::size_t at, char16_t pending) {
  if (pending == 0) return 0;
  const char32_t point = pending == u'\r' ? U'\r' : U'\uFFFD';
  switch (level) {
    case 0:
    case 1:
      static_cast<std::uint8_t*>(room)[at] = static_cast<std::uint8_t>(point);
      break;
    case 2:
      static_cast<char16_t*>(room)[at] = static_cast<char16_t>(point);
      break;
    default:
      static_cast<char32_t*>(room)[at] = point;
  }
  return 1;
}

template <class CodePoint>
bool Convert(Pinyin& pinyin, const CodePoint* text, std::size_t size, Layout layout,
             ResultRoom& room, StrResult& result, std::size_t& fault) {
  const CodePoint* const text_end = text + size;
  const CodePoint* const first_lf = std::find(text, text_end, CodePoint{'\n'});
  const bool lf_text = first_lf == text_end || first_lf == text || first_lf[-1] != CodePoint{'\r'};
  // The engine's text of one batch, kept for the thread's next call.
  static thread_local std::u16string batch;
  const bool wide = WideLoops();
  void* data = nullptr;
  std::size_t capacity = 0;
  int level = 0;
  int least_level = 0;  // the least that holds what is written
  std::size_t written = 0;
  char16_t pending = 0;
  std::size_t start = 0;
  do {
    const std::size_t end = BatchEnd(text, size, start, lf_text);
    const bool last = end == size;
    if (!FillBatch(text, start, end, lf_text, wide, batch, fault)) return false;
    std::optional<std::u16string> converted = pinyin.ChangeText(batch, layout.Flag0, layout.flag1);
    if (!converted) return true;  // not reached: Layout holds valid pairs only
    std::u16string_view piece = *converted;
    // An annotated batch ends with CR LF, so its result ends with the empty
    // pair of lines of the empty last line; the next batch's lines take
    // that place.
    if (layout.flag1 == 0 && !last && piece.size() >= 2) piece.remove_suffix(2);
    // Room for the piece's code points, the pending unit and a group.
    const std::size_t needed = written + piece.size() + 1 + 2 * kGroup;
    if (data == nullptr) {
      // The room starts at the first piece's level, and holds the whole
      // result as judged by the first batch's growth in code points, and a
      // little more, so that it is seldom grown (and copied), and is not
      // much larger than the result: the allocator maps a block larger
      // than the last one freed apart, and a conversion that kept getting
      // fresh memory would pay for its page faults.
      // A text that holds a code point beyond the BMP (a str of four bytes
      // a code point) almost always passes it on, wherever it lies: unless
      // the first piece is all of the result, the room starts at the level
      // of Unicode, and is narrowed at the end should the result hold none.
      const PieceTally tally = TallyPiece(piece, lf_text);
      level = sizeof(CodePoint) == 4 && !last ? 3 : tally.level;
      least_level = tally.level;
      capacity = needed;
      if (!last) {
        const double growth =
            static_cast<double>(tally.code_points) / static_cast<double>(end);
        capacity = std::max(capacity,
                            static_cast<std::size_t>(growth * 1.02 * static_cast<double>(size)));
      }
      data = room.Resize(capacity, level, 0);
    } else if (needed > capacity) {
      capacity = std::max(needed, capacity + capacity / 4);
      data = room.Resize(capacity, level, written);
    }
    // Written while the piece is in the caches. When it needs a wider
    // level than the room's (its units tell after it is written), the room
    // is widened, what it holds kept, and the piece written again.
    const char16_t pending_before = pending;
    UnitMax max;
    bool joined = false;
    std::size_t count = WritePieceAt(level, data, written, piece, lf_text, wide, pending, max, joined);
    const int piece_level = joined ? 3 : LevelOf(max.Value());
    least_level = std::max(least_level, piece_level);
    if (piece_level > level) {
      level = piece_level;
      data = room.Resize(capacity, level, written);
      pending = pending_before;
      count = WritePieceAt(level, data, written, piece, lf_text, wide, pending, max, joined);
    }
    written += count;
    start = end;
  } while (start < size);
  if (batch.capacity() > 8 * kBatchUnits) std::u16string().swap(batch);
  written += WriteLastPending(level, data, written, pending);
  if (least_level < level) {
    level = least_level;
    room.Resize(written, level, written);
  }
  result.code_points = written;
  result.level = level;
  return true;
}

}  // namespace

bool ConvertCodePoints(Pinyin& pinyin, const void* text, int width, std::size_t size,
                       Layout layout, ResultRoom& room, StrResult& result, std::size_t& fault) {
  switch (width) {
    case 1:
      return Convert(pinyin, static_cast<const std::uint8_t*>(text), size, layout, room, result,
                     fault);
    case 2:
      return Convert(pinyin, static_cast<const std::uint16_t*>(text), size, layout, room, result,
                     fault);
    default:
      return Convert(pinyin, static_cast<const std::uint32_t*>(text), size, layout, room, result,
                     fault);
  }
}

bool WideLoopsRun() { return WideLoops(); }

namespace {

void CheckWide(bool wide) {
  if (wide && !WideLoops()) {
    throw std::invalid_argument("the wide loops do not run on this processor");
  }
}

template <class CodePoint>
bool FillAll(const CodePoint* text, std::size_t size, bool lf_text, bool wide,
             std::u16string& units, std::size_t& fault) {
  return FillBatch(text, 0, size, lf_text, wide, units, fault);
}

}  // namespace

bool EngineText(const void* text, int width, std::size_t size, bool lf_text, bool wide,
                std::u16string& units, std::size_t& fault) {
  CheckWide(wide);
  switch (width) {
    case 1:
      return FillAll(static_cast<const std::uint8_t*>(text), size, lf_text, wide, units, fault);
    case 2:
      return FillAll(static_cast<const std::uint16_t*>(text), size, lf_text, wide, units, fault);
    default:
      return FillAll(static_cast<const std::uint32_t*>(text), size, lf_text, wide, units, fault);
  }
}

std::string ResultText(std::u16string_view units, bool lf_text, int level, bool wide,
                       int& needed) {
  CheckWide(wide);
  const std::size_t width = level <= 1 ? 1 : level == 2 ? 2 : 4;
  std::string room((units.size() + 1 + 2 * kGroup) * width, '\0');
  char16_t pending = 0;
  UnitMax max;
  bool joined = false;
  std::size_t count = WritePieceAt(level, room.data(), 0, units, lf_text, wide, pending, max, joined);
  count += WriteLastPending(level, room.data(), count, pending);
  needed = joined ? 3 : LevelOf(max.Value());
  room.resize(count * width);
  return room;
}

void ConvertFile(Pinyin& pinyin, const std::filesystem::path& source,
                 const std::filesystem::path& target, Layout layout) {
  File in = Open(source, "rb", "for reading");
  File out = Open(target, "wb", "for writing");
  FileSource bytes(in.get(), source.string());
  cli::ReaderOptions options;
  options.name = source.string();
  BatchReader reader(bytes, options);
  const cli::ConvertSettings settings = Settings(layout);
  Batch batch;
  while (reader.Next(batch)) {
    const std::string result = cli::ConvertBatch(pinyin, batch, settings, nullptr);
    if (std::fwrite(result.data(), 1, result.size(), out.get()) != result.size()) {
      throw IoError(target.string() + ": cannot write: " + std::strerror(errno));
    }
  }
  if (std::fflush(out.get()) != 0) {
    throw IoError(target.string() + ": cannot write: " + std::strerror(errno));
  }
}

}  // namespace tolvi::python
