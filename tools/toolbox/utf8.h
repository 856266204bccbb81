// UTF-8 <-> UTF-16 (and UTF-32), and UTF-16 -> UTF-16LE bytes, for the tools:
// the one codec that the command, tolvi-dict, the accuracy tool and the
// benchmarks share.
//
// `Utf8Decoder` turns a byte stream that arrives in chunks of any size into
// UTF-16. It keeps the last incomplete sequence of a chunk until the next
// one, so decoding a text in pieces gives the same units and the same error
// offsets as decoding it at once. Ill-formed input is found by the rules of
// well-formed UTF-8: overlong forms, encoded surrogates (U+D800..U+DFFF),
// values above U+10FFFF, stray continuation bytes, bytes C0, C1 and F5..FF,
// and sequences cut short (by another lead byte or by the end of input).
//
// In strict mode the first ill-formed sequence stops decoding: `Decode`
// returns a `Utf8Error` with the offset, counted in bytes from the start of
// the stream, of the sequence's first byte; the units before it have been
// appended. In replace mode each maximal ill-formed subpart (the longest
// prefix of a valid sequence, or a single bad byte) becomes one U+FFFD, the
// same count a conforming decoder gives, and decoding never fails.
//
// Invariants a fuzz target can check on any bytes:
//   - feeding the bytes in any split gives the same units and the same error;
//   - in replace mode the result is well-formed UTF-16 (no unpaired
//     surrogate) and EncodeUtf8 of it is well-formed UTF-8;
//   - for well-formed input EncodeUtf8(decoded) equals the input bytes, and
//     strict mode succeeds exactly when replace mode makes no replacement.
//
// Threads: a decoder is plain state, used by one thread at a time; the free
// functions keep no state.

#ifndef TOLVI_TOOLS_TOOLBOX_UTF8_H_
#define TOLVI_TOOLS_TOOLBOX_UTF8_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvi::toolbox {

struct Utf8Error {
  // Offset from the start of the stream of the first byte of the ill-formed
  // sequence.
  std::uint64_t offset = 0;
  // What is wrong, for a person: "byte 0xFF never occurs in UTF-8".
  std::string reason;
};

class Utf8Decoder {
 public:
  // replace: substitute U+FFFD for every ill-formed subpart instead of
  // stopping at the first one.
  explicit Utf8Decoder(bool replace) : replace_(replace) {}

  // Appends to `out` the units of `bytes`, the next chunk of the stream.
  // `last` says that no more bytes follow, so an unfinished sequence at the
  // end is ill-formed. After an error (strict mode) the decoder must not be
  // fed again.
  std::optional<Utf8Error> Decode(std::string_view bytes, bool last, std::u16string& out);

  // Number of U+FFFD substitutions so far (replace mode), and the offset of
  // the first one.
  std::uint64_t replacements() const { return replacements_; }
  std::uint64_t first_replacement_offset() const { return first_replacement_offset_; }

  // Bytes consumed so far, an unfinished sequence included.
  std::uint64_t offset() const { return offset_; }

 private:
  // Decodes, from data[i], the well-formed sequences that lie wholly in the
  // chunk and need no state (ASCII, two- and three-byte forms); returns
  // where it stopped: the end, or a byte that needs the full rules.
  static std::size_t DecodeRun(const unsigned char* data, std::size_t i, std::size_t size,
                               char16_t*& out);
  // Takes one byte under the full rules at stream offset `at`. Returns
  // whether the byte was used up (a byte that cuts a sequence short is
  // looked at again as the next one's start); sets `error` in strict mode.
  bool Step(unsigned byte, std::uint64_t at, char16_t*& out, std::optional<Utf8Error>& error);
  // The first byte of a sequence.
  void Start(unsigned byte, std::uint64_t at, char16_t*& out, std::optional<Utf8Error>& error);
  // Handles one ill-formed subpart starting at stream offset `at`; returns
  // the error in strict mode.
  std::optional<Utf8Error> Fault(std::uint64_t at, const char* reason, unsigned byte,
                                 char16_t*& out);
  void ResetSequence();

  bool replace_;
  // The sequence under way: its lead byte, its stream offset, the value so
  // far, the continuation bytes still needed and the range the next one must
  // lie in (narrower than 80..BF right after E0, ED, F0 and F4).
  unsigned lead_ = 0;
  std::uint64_t start_ = 0;
  std::uint32_t value_ = 0;
  int needed_ = 0;
  unsigned lower_ = 0x80;
  unsigned upper_ = 0xBF;
  std::uint64_t offset_ = 0;
  std::uint64_t replacements_ = 0;
  std::uint64_t first_replacement_offset_ = 0;
};

// Appends the UTF-8 form of `text` to `out`. An unpaired surrogate (the
// engine may split a pair, as it treats every unit as a character) is
// written as U+FFFD; the return value counts them.
std::size_t EncodeUtf8(std::u16string_view text, std::string& out);

// The same, returned; for messages and reports.
std::string EncodeUtf8(std::u16string_view text);
// UTF-8 of code points; a surrogate or a value above U+10FFFF becomes U+FFFD.
std::string EncodeUtf8(std::u32string_view text);

// The UTF-16LE bytes of `text`, without a byte-order mark, every unit as it
// is (an unpaired surrogate too): the form of the dictionary files and of the
// command's raw output.
std::string EncodeUtf16Le(std::u16string_view text);

// The code points of well-formed UTF-8 (strictly: no overlong forms, no
// encoded surrogates), or nothing when the bytes are not.
std::optional<std::u32string> DecodeUtf8(std::string_view bytes);

}  // namespace tolvi::toolbox

#endif  // TOLVI_TOOLS_TOOLBOX_UTF8_H_
