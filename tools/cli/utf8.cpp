/*
 * Converts UTF-8 to UTF-16 and back. Decoding works piece by piece: the unfinished sequence and
 * the stream offset stay in the decoder's members between calls, so a character may be split
 * across pieces, and the final call must pass `last` to have a cut-off sequence noticed. An
 * ill-formed sequence either ends the call with an error or becomes U+FFFD, as `replace_` decides.
 * Encoding keeps no state, so both halves of a surrogate pair must be in the same call.
 */
#include "tools/cli/utf8.h"

#include <cstdio>

namespace tolvi::cli {

namespace {

// Above U+FFFF the value is split into two halves of ten bits: U+1F600 leaves 0xF600, which gives
// D83D DE00.
void AppendCodePoint(std::uint32_t value, std::u16string& out) {
  if (value < 0x10000) {
    out.push_back(static_cast<char16_t>(value));
  } else {
    value -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (value >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (value & 0x3FF)));
  }
}

// Why a byte cannot continue the sequence begun by `lead`.
const char* ContinuationFault(unsigned lead, unsigned byte) {
  // Tested first, since a byte outside 80..BF is no continuation whatever the lead; past this line
  // only the narrowed range of E0, ED, F0 or F4 can have refused it.
  if (byte < 0x80 || byte > 0xBF) return "sequence cut short";
  if (lead == 0xE0 || lead == 0xF0) return "overlong encoding";
  if (lead == 0xED) return "encoded surrogate (U+D800..U+DFFF)";
  return "value above U+10FFFF";  // lead F4
}

}  // namespace

void Utf8Decoder::ResetSequence() {
  needed_ = 0;
  value_ = 0;
  lower_ = 0x80;
  upper_ = 0xBF;
}

std::optional<Utf8Error> Utf8Decoder::Fault(std::uint64_t at, const char* reason, unsigned byte,
                                            std::u16string& out) {
  if (!replace_) {
    char shown[8];
    std::snprintf(shown, sizeof shown, "0x%02X", byte);
    return Utf8Error{at, std::string(reason) + " (byte " + shown + ")"};
  }
  // Only the first fault's offset is kept; later ones are just counted.
  if (replacements_ == 0) first_replacement_offset_ = at;
  ++replacements_;
  out.push_back(u'\uFFFD');
  return std::nullopt;
}

std::optional<Utf8Error> Utf8Decoder::Decode(std::string_view bytes, bool last,
                                             std::u16string& out) {
  const std::size_t size = bytes.size();
  std::size_t i = 0;
  while (i < size) {
    const unsigned byte = static_cast<unsigned char>(bytes[i]);
    const std::uint64_t at = offset_ + i;
    if (needed_ == 0) {
      // Runs of ASCII are the common case.
      if (byte < 0x80) {
        out.push_back(static_cast<char16_t>(byte));
        ++i;
        continue;
      }
      lead_ = byte;
      start_ = at;
      if (byte >= 0xC2 && byte <= 0xDF) {
        needed_ = 1;
        value_ = byte & 0x1F;
      } else if (byte >= 0xE0 && byte <= 0xEF) {
        // The narrowed bounds refuse overlong forms, surrogates and values above U+10FFFF at the
        // second byte, so the finished value needs no check.
        if (byte == 0xE0) lower_ = 0xA0;
        if (byte == 0xED) upper_ = 0x9F;
        needed_ = 2;
        value_ = byte & 0x0F;
      } else if (byte >= 0xF0 && byte <= 0xF4) {
        if (byte == 0xF0) lower_ = 0x90;
        if (byte == 0xF4) upper_ = 0x8F;
        needed_ = 3;
        value_ = byte & 0x07;
      } else {
        const char* reason = byte <= 0xBF   ? "continuation byte without a lead byte"
                             : byte <= 0xC1 ? "overlong encoding"
                                            : "byte that never occurs in UTF-8";
        if (auto error = Fault(at, reason, byte, out)) {
          offset_ = at;
          return error;
        }
      }
      ++i;
      continue;
    }
    if (byte < lower_ || byte > upper_) {
      // The sequence so far is one ill-formed subpart; this byte is looked
      // at again as the possible start of the next one.
      const char* reason = ContinuationFault(lead_, byte);
      ResetSequence();
      // `start_` may lie in an earlier piece, as offsets count from the start of the stream.
      if (auto error = Fault(start_, reason, lead_, out)) {
        offset_ = start_;
        return error;
      }
      continue;
    }
    // The narrowed range holds for the second byte only.
    lower_ = 0x80;
    upper_ = 0xBF;
    // Six bits a byte: E4 B8 AD goes 0x4, 0x138, 0x4E2D.
    value_ = (value_ << 6) | (byte & 0x3F);
    if (--needed_ == 0) {
      AppendCodePoint(value_, out);
      value_ = 0;
    }
    ++i;
  }
  offset_ += size;
  if (last && needed_ != 0) {
    ResetSequence();
    if (auto error = Fault(start_, "sequence cut short by the end of the input", lead_, out)) {
      offset_ = start_;
      return error;
    }
  }
  return std::nullopt;
}

// Appends to `out` and returns how many unpaired surrogates were written as U+FFFD.
std::size_t EncodeUtf8(std::u16string_view text, std::string& out) {
  std::size_t unpaired = 0;
  const std::size_t size = text.size();
  for (std::size_t i = 0; i < size; ++i) {
    std::uint32_t value = text[i];
    if (value < 0x80) {
      out.push_back(static_cast<char>(value));
      continue;
    }
    if (value >= 0xD800 && value <= 0xDFFF) {
      if (value <= 0xDBFF && i + 1 < size && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
        value = 0x10000 + ((value - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
        ++i;
      } else {
        value = 0xFFFD;
        ++unpaired;
      }
    }
    if (value < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (value >> 6)));
    } else if (value < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (value >> 12)));
      out.push_back(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (value >> 18)));
      out.push_back(static_cast<char>(0x80 | ((value >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
    }
    // The last continuation byte is common to all the longer forms; ASCII has already been written
    // above.
    if (value >= 0x80) out.push_back(static_cast<char>(0x80 | (value & 0x3F)));
  }
  return unpaired;
}

}  // namespace tolvi::cli
