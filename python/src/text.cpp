#include "text.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "tools/cli/batches.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define TOLVI_PYTHON_SSE2 1
#else
#define TOLVI_PYTHON_SSE2 0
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

// Writes the group of result units at `in` to `out` as code points of the
// width of `Out` when none of them is a surrogate or a CR of LF text, or,
// where the machine has vector instructions, when the one that is, is a
// single CR followed by LF (in the group, or as the unit after it, before
// `end`), which is dropped. Returns how many code points it wrote (eight
// or seven), or 0 when the group needs more; `out` then holds anything,
// up to eight code points.
template <class Out>
inline int WriteResultGroup(const char16_t* in, const char16_t* end, Out* out, bool lf_text) {
  static_cast<void>(end);
  bool special = false;
  for (std::size_t k = 0; k < kGroup; ++k) {
    special |= IsSurrogate(in[k]) || (lf_text && in[k] == u'\r');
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
// `lane` (an LF): nine units.
inline int WriteWithCr(__m128i units, int lane, char16_t* out) {
  const __m128i below = LanesBelow(lane);
  const __m128i at = LaneAt(lane);
  const __m128i up = _mm_slli_si128(units, 2);  // lane k holds lane k - 1
  Store(out, _mm_or_si128(_mm_or_si128(_mm_and_si128(below, units), _mm_and_si128(at, All('\r'))),
                          _mm_andnot_si128(_mm_or_si128(below, at), up)));
  out[kGroup] = static_cast<char16_t>(_mm_extract_epi16(units, 7));
  return static_cast<int>(kGroup) + 1;
}

// Source groups as sixteen-bit lanes: whether each is a `line_feed`, and
// whether each needs other care.
inline int WriteSourceLanes(__m128i units, __m128i line_feeds, __m128i others, char16_t* out) {
  if (_mm_movemask_epi8(others) != 0) return 0;
  const auto feeds = static_cast<unsigned>(_mm_movemask_epi8(line_feeds));
  if (feeds == 0) {
    Store(out, units);
    return static_cast<int>(kGroup);
  }
  const int lane = SingleLane(feeds);
  return lane < 0 ? 0 : WriteWithCr(units, lane, out);
}

template <>
inline int WriteSourceGroup(const std::uint32_t* in, char16_t* out, std::int32_t line_feed) {
  const __m128i low = Load(in);
  const __m128i high = Load(in + 4);
  const __m128i lf = _mm_set1_epi32(line_feed);
  const __m128i top = _mm_set1_epi32(~0x7FF);
  const __m128i surrogate = _mm_set1_epi32(0xD800);
  const __m128i zero = _mm_setzero_si128();
  // Lanes above U+FFFF have bits above the sixteenth; surrogates, all
  // bits above the eleventh those of U+D800.
  const auto other = [&](__m128i lanes) {
    return _mm_or_si128(_mm_cmpeq_epi32(_mm_and_si128(lanes, top), surrogate),
                        _mm_xor_si128(_mm_cmpeq_epi32(_mm_srli_epi32(lanes, 16), zero),
                                      _mm_set1_epi32(-1)));
  };
  // Signed packing, the lanes moved down by 0x8000 and back.
  const __m128i bias32 = _mm_set1_epi32(0x8000);
  const __m128i units = _mm_xor_si128(
      _mm_packs_epi32(_mm_sub_epi32(low, bias32), _mm_sub_epi32(high, bias32)), All(0x8000));
  return WriteSourceLanes(units,
                          _mm_packs_epi32(_mm_cmpeq_epi32(low, lf), _mm_cmpeq_epi32(high, lf)),
                          _mm_packs_epi32(other(low), other(high)), out);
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
  // A line_feed of -1 (none) matches no unit below 0x100.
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
inline int WriteResultLanes(const char16_t* in, const char16_t* end, Out* out, bool lf_text) {
  const __m128i units = Load(in);
  if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(units, All(0xF800)), All(0xD800))) != 0) {
    return 0;
  }
  const auto returns =
      lf_text ? static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(units, All('\r')))) : 0u;
  if (returns == 0) {
    StoreUnits(out, units);
    return static_cast<int>(kGroup);
  }
  // One CR, followed by LF, which is dropped: the lanes above it move down
  // one. The last lane then holds 0, a ninth code point written past the
  // seven, which what follows the group overwrites (units follow it, and
  // any units give at least one code point).
  const int lane = SingleLane(returns);
  if (lane < 0 || in + kGroup == end || in[lane + 1] != u'\n') return 0;
  const __m128i below = LanesBelow(lane);
  StoreUnits(out, _mm_or_si128(_mm_and_si128(below, units),
                               _mm_andnot_si128(below, _mm_srli_si128(units, 2))));
  return static_cast<int>(kGroup) - 1;
}

template <>
inline int WriteResultGroup(const char16_t* in, const char16_t* end, char16_t* out, bool lf_text) {
  return WriteResultLanes(in, end, out, lf_text);
}
template <>
inline int WriteResultGroup(const char16_t* in, const char16_t* end, char32_t* out, bool lf_text) {
  return WriteResultLanes(in, end, out, lf_text);
}
template <>
inline int WriteResultGroup(const char16_t* in, const char16_t* end, std::uint8_t* out,
                            bool lf_text) {
  return WriteResultLanes(in, end, out, lf_text);
}
#endif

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
bool FillBatch(const CodePoint* text, std::size_t start, std::size_t end, bool lf_text,
               std::u16string& units, std::size_t& fault) {
  // Room for the code points and a quarter more (CR before LF, surrogate
  // pairs), made larger should a text need it: the room is cleared as it
  // is made, so it is not made twice as large as most texts need.
  units.resize((end - start) + (end - start) / 4 + 2 * kGroup);
  char16_t* out = units.data();
  char16_t* limit = out + units.size();
  // Room for a group, whatever it holds: two units a code point.
  const auto make_room = [&] {
    if (static_cast<std::size_t>(limit - out) >= 2 * kGroup) return;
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
  // The LF a group must not hold to be copied whole; none in CR LF text.
  const std::int32_t line_feed = lf_text ? std::int32_t{'\n'} : -1;
  std::size_t i = start;
  for (; end - i >= kGroup; i += kGroup) {
    make_room();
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

// The least level (see EngineResult) that holds `point`.
inline int LevelOf(char32_t point) {
  return point < 0x80 ? 0 : point < 0x100 ? 1 : point < 0x10000 ? 2 : 3;
}

inline bool IsHigh(char16_t unit) { return unit - 0xD800u < 0x400u; }
inline bool IsLow(char16_t unit) { return unit - 0xDC00u < 0x400u; }

// What a piece of the engine's result adds to the code points of a str.
struct PieceTally {
  char16_t max_unit = 0;
  std::size_t line_breaks = 0;      // CR directly followed by LF
  std::size_t surrogate_pairs = 0;  // low surrogate directly after a high one
};

// Copies `piece` to `out` and tallies it in the same pass, `before` (the
// unit before the piece, 0 for none) paired with its first unit.
void CopyAndTally(std::u16string_view piece, char16_t before, char16_t* out, PieceTally& tally) {
  const char16_t* const in = piece.data();
  const std::size_t size = piece.size();
  const auto one = [&](std::size_t i, char16_t previous) {
    const char16_t unit = in[i];
    out[i] = unit;
    tally.max_unit = std::max(tally.max_unit, unit);
    tally.line_breaks += static_cast<std::size_t>(previous == u'\r' && unit == u'\n');
    tally.surrogate_pairs += static_cast<std::size_t>(IsHigh(previous) && IsLow(unit));
  };
  if (size == 0) return;
  one(0, before);
  std::size_t i = 1;
#if TOLVI_PYTHON_SSE2
  const auto all = [](int unit) { return _mm_set1_epi16(static_cast<short>(unit)); };
  // Signed compares on units moved down by 0x8000 order them as unsigned.
  const __m128i bias = all(0x8000);
  __m128i max_unit = all(0x8000);
  // Counts a lane, each below 2^15 between two sums.
  __m128i line_breaks = _mm_setzero_si128();
  __m128i pairs = _mm_setzero_si128();
  const auto sum = [](__m128i& counts, std::size_t& total) {
    alignas(16) std::uint16_t lanes[kGroup];
    _mm_store_si128(static_cast<__m128i*>(static_cast<void*>(lanes)), counts);
    for (const std::uint16_t lane : lanes) total += lane;
    counts = _mm_setzero_si128();
  };
  std::size_t groups = 0;
  for (; i + kGroup <= size; i += kGroup) {
    const __m128i units = Load(in + i);
    const __m128i previous = Load(in + i - 1);
    Store(out + i, units);
    max_unit = _mm_max_epi16(max_unit, _mm_xor_si128(units, bias));
    // A true compare is all ones, -1: subtracting it counts one.
    line_breaks = _mm_sub_epi16(line_breaks, _mm_and_si128(_mm_cmpeq_epi16(previous, all('\r')),
                                                           _mm_cmpeq_epi16(units, all('\n'))));
    pairs = _mm_sub_epi16(
        pairs, _mm_and_si128(_mm_cmpeq_epi16(_mm_and_si128(previous, all(0xFC00)), all(0xD800)),
                             _mm_cmpeq_epi16(_mm_and_si128(units, all(0xFC00)), all(0xDC00))));
    if (++groups == 0x7FFF) {
      sum(line_breaks, tally.line_breaks);
      sum(pairs, tally.surrogate_pairs);
      groups = 0;
    }
  }
  sum(line_breaks, tally.line_breaks);
  sum(pairs, tally.surrogate_pairs);
  alignas(16) std::uint16_t lanes[kGroup];
  _mm_store_si128(static_cast<__m128i*>(static_cast<void*>(lanes)), max_unit);
  for (const std::uint16_t lane : lanes) {
    tally.max_unit = std::max(tally.max_unit, static_cast<char16_t>(lane ^ 0x8000));
  }
#endif
  for (; i < size; ++i) one(i, in[i - 1]);
}

template <class CodePoint>
bool Convert(Pinyin& pinyin, const CodePoint* text, std::size_t size, Layout layout,
             EngineResult& result, std::size_t& fault) {
  UnitBuffer& units = result.units;
  units.Clear();
  result.code_points = 0;
  result.level = 0;
  const CodePoint* const text_end = text + size;
  const CodePoint* const first_lf = std::find(text, text_end, CodePoint{'\n'});
  const bool lf_text = first_lf == text_end || first_lf == text || first_lf[-1] != CodePoint{'\r'};
  result.lf_text = lf_text;
  // The engine's text of one batch, kept for the thread's next call.
  static thread_local std::u16string batch;
  char16_t max_unit = 0;
  bool joined = false;
  std::size_t start = 0;
  do {
    const std::size_t end = BatchEnd(text, size, start, lf_text);
    const bool last = end == size;
    if (!FillBatch(text, start, end, lf_text, batch, fault)) return false;
    std::optional<std::u16string> converted = pinyin.ChangeText(batch, layout.Flag0, layout.flag1);
    if (!converted) return true;  // not reached: Layout holds valid pairs only
    std::u16string_view piece = *converted;
    // An annotated batch ends with CR LF, so its result ends with the empty
    // pair of lines of the empty last line; the next batch's lines take
    // that place.
    if (layout.flag1 == 0 && !last && piece.size() >= 2) piece.remove_suffix(2);
    if (start == 0 && !last) {
      // Room for the whole result, judged by the first batch's growth, so
      // that the buffer is not copied as it grows.
      const double growth = static_cast<double>(piece.size()) / static_cast<double>(end);
      units.Reserve(static_cast<std::size_t>(growth * 1.1 * static_cast<double>(size)) + 64);
    }
    // Copied while the piece is in the caches, and tallied in the same
    // pass: how many code points it adds (a CR dropped before each LF of LF
    // text, each surrogate pair one code point; the pair of its first unit
    // with the previous piece's last included) and its largest unit.
    const char16_t before = units.size() == 0 ? u'\0' : units.data()[units.size() - 1];
    PieceTally tally;
    CopyAndTally(piece, before, units.Extend(piece.size()), tally);
    max_unit = std::max(max_unit, tally.max_unit);
    joined |= tally.surrogate_pairs > 0;
    const std::size_t code_points =
        piece.size() - tally.surrogate_pairs - (lf_text ? tally.line_breaks : 0);
    result.code_points += code_points;
    start = end;
  } while (start < size);
  if (batch.capacity() > 8 * kBatchUnits) std::u16string().swap(batch);
  // A surrogate left unpaired becomes U+FFFD, which max_unit (at least
  // U+D800 then) already puts at the level of the BMP.
  result.level = joined ? 3 : LevelOf(max_unit);
  return true;
}

// Writes the units of an EngineResult as code points of the width of
// `Out`: in LF text the CR of each CR LF dropped, surrogate pairs joined,
// an unpaired surrogate as U+FFFD.
template <class Out>
void WriteAll(const EngineResult& result, Out* out) {
  const char16_t* in = result.units.data();
  const char16_t* const end = in + result.units.size();
  const bool lf_text = result.lf_text;
  // One unit of a group that needs more than a copy; returns past it.
  const auto put = [&](const char16_t* at) {
    const char16_t unit = *at;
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
      return at + 2;
    }
    *out++ = static_cast<Out>(0xFFFD);
    return at + 1;
  };
  while (static_cast<std::size_t>(end - in) >= kGroup) {
    if (const int written = WriteResultGroup(in, end, out, lf_text); written > 0) {
      out += written;
      in += kGroup;
      continue;
    }
    const char16_t* const group_end = in + kGroup;
    while (in < group_end) in = put(in);
  }
  while (in < end) in = put(in);
}

}  // namespace

void UnitBuffer::Reserve(std::size_t capacity) {
  if (capacity <= capacity_) return;
  std::unique_ptr<char16_t[]> data(new char16_t[capacity]);
  std::copy_n(data_.get(), size_, data.get());
  data_ = std::move(data);
  capacity_ = capacity;
}

char16_t* UnitBuffer::Extend(std::size_t count) {
  if (count > capacity_ - size_) Reserve(std::max(size_ + count, 2 * capacity_));
  char16_t* const room = data_.get() + size_;
  size_ += count;
  return room;
}

void UnitBuffer::Trim(std::size_t kept) {
  if (capacity_ <= kept) return;
  data_.reset();
  size_ = 0;
  capacity_ = 0;
}

bool ConvertCodePoints(Pinyin& pinyin, const void* text, int width, std::size_t size,
                       Layout layout, EngineResult& result, std::size_t& fault) {
  switch (width) {
    case 1:
      return Convert(pinyin, static_cast<const std::uint8_t*>(text), size, layout, result, fault);
    case 2:
      return Convert(pinyin, static_cast<const std::uint16_t*>(text), size, layout, result, fault);
    default:
      return Convert(pinyin, static_cast<const std::uint32_t*>(text), size, layout, result, fault);
  }
}

void WriteCodePoints(const EngineResult& result, void* out) {
  switch (result.level) {
    case 0:
    case 1:
      WriteAll(result, static_cast<std::uint8_t*>(out));
      break;
    case 2:
      WriteAll(result, static_cast<char16_t*>(out));
      break;
    default:
      WriteAll(result, static_cast<char32_t*>(out));
  }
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
