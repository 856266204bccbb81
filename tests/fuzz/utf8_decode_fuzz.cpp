// The command line's UTF-8 input decoding, fed arbitrary bytes, checked
// against a plain decoder written here from the table of well-formed UTF-8
// byte sequences:
//   - replace mode gives the oracle's units, one U+FFFD per maximal
//     ill-formed subpart, and the same count and first offset;
//   - strict mode fails exactly when the oracle finds a fault, at its offset
//     (inside the input), having appended the units before it;
//   - feeding the bytes in chunks (sizes from the input, empty chunks
//     included) changes nothing;
//   - replace mode's output is well-formed UTF-16, and it encodes to UTF-8
//     that decodes strictly back to it; for well-formed input the encoding
//     gives the input bytes again;
//   - EncodeUtf8 of the bytes read as UTF-16LE writes each unpaired
//     surrogate as U+FFFD and counts them.
//
// Input layout: 1 control byte (low 4 bits: chunk size 1 to 16; bit 4: an
// empty chunk between chunks), then the bytes to decode.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tests/fuzz/fuzz_check.h"
#include "tools/cli/utf8.h"

namespace tolvi {
namespace {

using fuzz::Fail;

struct OracleResult {
  std::u16string units;
  std::uint64_t replacements = 0;
  std::uint64_t first_fault = 0;  // offset of the first ill-formed subpart
};

// Length of the well-formed sequence a lead byte starts, with the range of
// its second byte; 0 for a byte that cannot start one.
int SequenceLength(unsigned lead, unsigned& low, unsigned& high) {
  low = 0x80;
  high = 0xBF;
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) {
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
    return 3;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
    return 4;
  }
  return 0;
}

OracleResult Oracle(std::string_view bytes) {
  OracleResult r;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const unsigned lead = static_cast<unsigned char>(bytes[i]);
    unsigned low = 0;
    unsigned high = 0;
    const int length = SequenceLength(lead, low, high);
    int taken = 1;  // bytes of a valid prefix seen so far
    std::uint32_t value = length == 1   ? lead
                          : length == 2 ? (lead & 0x1F)
                          : length == 3 ? (lead & 0x0F)
                                        : (lead & 0x07);
    while (length > 0 && taken < length && i + static_cast<std::size_t>(taken) < bytes.size()) {
      const unsigned next = static_cast<unsigned char>(bytes[i + static_cast<std::size_t>(taken)]);
      const unsigned lo = taken == 1 ? low : 0x80;
      const unsigned hi = taken == 1 ? high : 0xBF;
      if (next < lo || next > hi) break;
      value = (value << 6) | (next & 0x3F);
      ++taken;
    }
    if (length > 0 && taken == length) {
      if (value < 0x10000) {
        r.units += static_cast<char16_t>(value);
      } else {
        r.units += static_cast<char16_t>(0xD800 + ((value - 0x10000) >> 10));
        r.units += static_cast<char16_t>(0xDC00 + ((value - 0x10000) & 0x3FF));
      }
    } else {
      if (r.replacements++ == 0) r.first_fault = i;
      r.units += u'\uFFFD';
    }
    i += static_cast<std::size_t>(taken);
  }
  return r;
}

bool IsWellFormedUtf16(std::u16string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] >= 0xDC00 && text[i] <= 0xDFFF) return false;
    if (text[i] >= 0xD800 && text[i] <= 0xDBFF) {
      if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
      ++i;
    }
  }
  return true;
}

struct Decoded {
  std::u16string units;
  std::optional<cli::Utf8Error> error;
  std::uint64_t replacements = 0;
  std::uint64_t first_replacement_offset = 0;
};

// Decodes in chunks of `chunk` bytes (the whole input at once when 0).
Decoded Decode(std::string_view bytes, bool replace, std::size_t chunk, bool empty_chunks) {
  cli::Utf8Decoder decoder(replace);
  Decoded d;
  if (chunk == 0) chunk = bytes.size() + 1;
  std::size_t at = 0;
  do {
    const std::string_view piece = bytes.substr(at, chunk);
    at += piece.size();
    const bool last = at >= bytes.size();
    d.error = decoder.Decode(piece, last, d.units);
    if (d.error) break;
    if (empty_chunks && !last) {
      d.error = decoder.Decode(std::string_view(), false, d.units);
      if (d.error) break;
    }
  } while (at < bytes.size());
  if (!d.error && decoder.offset() != bytes.size()) {
    Fail("the decoder consumed " + std::to_string(decoder.offset()) + " of " +
         std::to_string(bytes.size()) + " bytes");
  }
  d.replacements = decoder.replacements();
  d.first_replacement_offset = decoder.first_replacement_offset();
  return d;
}

std::string Where(std::size_t chunk) { return " (chunks of " + std::to_string(chunk) + ")"; }

void CheckDecoding(std::string_view bytes, const OracleResult& oracle, std::size_t chunk,
                   bool empty_chunks) {
  const Decoded replaced = Decode(bytes, true, chunk, empty_chunks);
  if (replaced.error) Fail("replace mode reported an error" + Where(chunk));
  if (replaced.units != oracle.units) Fail("replace mode gave other units" + Where(chunk));
  if (replaced.replacements != oracle.replacements) {
    Fail("replace mode made " + std::to_string(replaced.replacements) + " replacements, " +
         std::to_string(oracle.replacements) + " expected" + Where(chunk));
  }
  if (oracle.replacements > 0 && replaced.first_replacement_offset != oracle.first_fault) {
    Fail("the first replacement is placed at " +
         std::to_string(replaced.first_replacement_offset) + ", expected " +
         std::to_string(oracle.first_fault) + Where(chunk));
  }

  const Decoded strict = Decode(bytes, false, chunk, empty_chunks);
  if (strict.error.has_value() != (oracle.replacements > 0)) {
    Fail(std::string("strict mode ") + (strict.error ? "failed on well-formed input" :
                                                       "accepted ill-formed input") + Where(chunk));
  }
  if (strict.error) {
    if (strict.error->offset != oracle.first_fault || strict.error->offset >= bytes.size()) {
      Fail("strict mode reports offset " + std::to_string(strict.error->offset) + ", expected " +
           std::to_string(oracle.first_fault) + Where(chunk));
    }
    if (strict.error->reason.empty()) Fail("strict mode gives no reason");
    // Everything before the fault has been appended; a chunked decoder may
    // hold back at most the unfinished sequence, nothing after it.
    // (The bytes before the first fault are well-formed, and may hold a
    // U+FFFD of their own, so the oracle decodes them afresh.)
    const std::u16string before = Oracle(bytes.substr(0, oracle.first_fault)).units;
    if (strict.units.size() > before.size() || before.compare(0, strict.units.size(),
                                                              strict.units) != 0) {
      Fail("strict mode appended units that are not the text before the fault" + Where(chunk));
    }
    if (chunk == 0 && strict.units != before) {
      Fail("strict mode did not append every unit before the fault");
    }
  } else if (strict.units != replaced.units) {
    Fail("strict and replace mode differ on well-formed input" + Where(chunk));
  }
}

}  // namespace
}  // namespace tolvi

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tolvi;
  using fuzz::Fail;
  if (size < 1) return 0;
  const std::size_t chunk = 1 + (data[0] & 0x0F);
  const bool empty_chunks = (data[0] & 0x10) != 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  const OracleResult oracle = Oracle(bytes);
  CheckDecoding(bytes, oracle, 0, false);
  CheckDecoding(bytes, oracle, chunk, empty_chunks);

  // Replace mode's units are well-formed UTF-16 and survive a round trip.
  if (!IsWellFormedUtf16(oracle.units)) Fail("the oracle itself made ill-formed UTF-16");
  std::string encoded;
  if (cli::EncodeUtf8(oracle.units, encoded) != 0) Fail("EncodeUtf8 found unpaired surrogates");
  if (oracle.replacements == 0 && encoded != bytes) {
    Fail("well-formed input does not encode back to its own bytes");
  }
  const OracleResult again = Oracle(encoded);
  if (again.replacements != 0 || again.units != oracle.units) {
    Fail("EncodeUtf8 wrote UTF-8 that does not decode back to its text");
  }

  // The bytes as UTF-16LE, lone surrogates and all.
  std::u16string text;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                  static_cast<unsigned char>(bytes[i + 1]) << 8);
  }
  std::u16string repaired;
  std::size_t unpaired = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      repaired += c;
      repaired += text[++i];
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      repaired += u'\uFFFD';
      ++unpaired;
    } else {
      repaired += c;
    }
  }
  std::string utf8;
  if (cli::EncodeUtf8(text, utf8) != unpaired) Fail("EncodeUtf8 miscounts unpaired surrogates");
  const OracleResult back = Oracle(utf8);
  if (back.replacements != 0 || back.units != repaired) {
    Fail("EncodeUtf8 of UTF-16 with lone surrogates does not decode back to it, repaired");
  }
  return 0;
}
