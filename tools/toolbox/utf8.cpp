#include "tools/toolbox/utf8.h"

#include <cstdio>

namespace tolvi::toolbox {

namespace {

void AppendCodePoint(std::uint32_t value, char16_t*& out) {
  if (value < 0x10000) {
    *out++ = static_cast<char16_t>(value);
  } else {
    value -= 0x10000;
    *out++ = static_cast<char16_t>(0xD800 + (value >> 10));
    *out++ = static_cast<char16_t>(0xDC00 + (value & 0x3FF));
  }
}

bool IsContinuation(unsigned byte) { return (byte & 0xC0) == 0x80; }

// Why a byte cannot continue the sequence begun by `lead`.
const char* ContinuationFault(unsigned lead, unsigned byte) {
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
                                            char16_t*& out) {
  if (!replace_) {
    char shown[8];
    std::snprintf(shown, sizeof shown, "0x%02X", byte);
    return Utf8Error{at, std::string(reason) + " (byte " + shown + ")"};
  }
  if (replacements_ == 0) first_replacement_offset_ = at;
  ++replacements_;
  *out++ = u'\uFFFD';
  return std::nullopt;
}

std::size_t Utf8Decoder::DecodeRun(const unsigned char* data, std::size_t i, std::size_t size,
                                   char16_t*& out) {
  while (i < size) {
    // Chinese text is mostly three-byte forms: two at a time while the next
    // six bytes are two lead bytes E1..EC or EE..EF, each followed by two
    // continuation bytes (E0 and ED need a narrower second byte, and are
    // left to the rules below).
    while (i + 6 <= size) {
      const unsigned a = data[i];
      const unsigned b = data[i + 3];
      const bool leads = (a & 0xF0) == 0xE0 && (b & 0xF0) == 0xE0 && a != 0xE0 && a != 0xED &&
                         b != 0xE0 && b != 0xED;
      const unsigned continuations = (data[i + 1] & 0xC0) | ((data[i + 2] & 0xC0) >> 2) |
                                     ((data[i + 4] & 0xC0) >> 4) | ((data[i + 5] & 0xC0) >> 6);
      if (!leads || continuations != 0xAA) break;
      out[0] = static_cast<char16_t>(((a & 0x0Fu) << 12) | ((data[i + 1] & 0x3Fu) << 6) |
                                     (data[i + 2] & 0x3Fu));
      out[1] = static_cast<char16_t>(((b & 0x0Fu) << 12) | ((data[i + 4] & 0x3Fu) << 6) |
                                     (data[i + 5] & 0x3Fu));
      out += 2;
      i += 6;
    }
    if (i >= size) break;
    const unsigned byte = data[i];
    if (byte < 0x80) {
      *out++ = static_cast<char16_t>(byte);
      i += 1;
    } else if (byte >= 0xE1 && byte <= 0xEC && i + 2 < size && IsContinuation(data[i + 1]) &&
               IsContinuation(data[i + 2])) {
      *out++ = static_cast<char16_t>(((byte & 0x0Fu) << 12) | ((data[i + 1] & 0x3Fu) << 6) |
                                     (data[i + 2] & 0x3Fu));
      i += 3;
    } else if (byte >= 0xC2 && byte <= 0xDF && i + 1 < size && IsContinuation(data[i + 1])) {
      *out++ = static_cast<char16_t>(((byte & 0x1Fu) << 6) | (data[i + 1] & 0x3Fu));
      i += 2;
    } else if (byte >= 0xE0 && byte <= 0xEF && i + 2 < size && IsContinuation(data[i + 1]) &&
               IsContinuation(data[i + 2]) && (byte != 0xE0 || data[i + 1] >= 0xA0) &&
               (byte != 0xED || data[i + 1] <= 0x9F)) {
      *out++ = static_cast<char16_t>(((byte & 0x0Fu) << 12) | ((data[i + 1] & 0x3Fu) << 6) |
                                     (data[i + 2] & 0x3Fu));
      i += 3;
    } else {
      break;
    }
  }
  return i;
}

void Utf8Decoder::Start(unsigned byte, std::uint64_t at, char16_t*& out,
                        std::optional<Utf8Error>& error) {
  lead_ = byte;
  start_ = at;
  if (byte >= 0xC2 && byte <= 0xDF) {
    needed_ = 1;
    value_ = byte & 0x1F;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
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
    error = Fault(at, reason, byte, out);
  }
}

bool Utf8Decoder::Step(unsigned byte, std::uint64_t at, char16_t*& out,
                       std::optional<Utf8Error>& error) {
  if (needed_ == 0) {
    Start(byte, at, out, error);
    return true;
  }
  if (byte < lower_ || byte > upper_) {
    // The sequence so far is one ill-formed subpart; this byte is looked at
    // again as the possible start of the next one.
    const char* reason = ContinuationFault(lead_, byte);
    ResetSequence();
    error = Fault(start_, reason, lead_, out);
    return false;
  }
  lower_ = 0x80;
  upper_ = 0xBF;
  value_ = (value_ << 6) | (byte & 0x3F);
  if (--needed_ == 0) {
    AppendCodePoint(value_, out);
    value_ = 0;
  }
  return true;
}

std::optional<Utf8Error> Utf8Decoder::Decode(std::string_view bytes, bool last,
                                             std::u16string& text) {
  // Every byte gives at most one unit (a four-byte sequence gives two, a
  // replaced byte one). Only a sequence carried over from the previous chunk
  // (which may complete as a surrogate pair, or be replaced without using up
  // a byte) and one cut short by the end can add a unit more, so the units
  // are written through a pointer into room made up front, and the text is
  // cut to what was written at the end.
  const std::size_t base = text.size();
  text.resize(base + bytes.size() + 4);
  char16_t* out = text.data() + base;
  struct Finish {
    std::u16string& text;
    char16_t*& out;
    ~Finish() { text.resize(static_cast<std::size_t>(out - text.data())); }
  } finish{text, out};

  const std::size_t size = bytes.size();
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  std::optional<Utf8Error> error;
  for (std::size_t i = 0; i < size;) {
    // The common case needs no state: a tight run, left at the first byte
    // that needs the full rules.
    if (needed_ == 0 && (i = DecodeRun(data, i, size, out)) == size) break;
    if (Step(data[i], offset_ + i, out, error)) ++i;
    if (error) {
      offset_ = error->offset;
      return error;
    }
  }
  offset_ += size;
  if (last && needed_ != 0) {
    ResetSequence();
    if (auto cut = Fault(start_, "sequence cut short by the end of the input", lead_, out)) {
      offset_ = start_;
      return cut;
    }
  }
  return std::nullopt;
}

std::size_t EncodeUtf8(std::u16string_view text, std::string& bytes) {
  // At most three bytes a unit (a surrogate pair gives four for two units):
  // written through a pointer into room made up front.
  const std::size_t base = bytes.size();
  bytes.resize(base + 3 * text.size());
  char* out = bytes.data() + base;
  std::size_t unpaired = 0;
  const std::size_t size = text.size();
  for (std::size_t i = 0; i < size; ++i) {
    std::uint32_t value = text[i];
    if (value < 0x80) {
      *out++ = static_cast<char>(value);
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
      *out++ = static_cast<char>(0xC0 | (value >> 6));
    } else if (value < 0x10000) {
      *out++ = static_cast<char>(0xE0 | (value >> 12));
      *out++ = static_cast<char>(0x80 | ((value >> 6) & 0x3F));
    } else {
      *out++ = static_cast<char>(0xF0 | (value >> 18));
      *out++ = static_cast<char>(0x80 | ((value >> 12) & 0x3F));
      *out++ = static_cast<char>(0x80 | ((value >> 6) & 0x3F));
    }
    *out++ = static_cast<char>(0x80 | (value & 0x3F));
  }
  bytes.resize(static_cast<std::size_t>(out - bytes.data()));
  return unpaired;
}

std::string EncodeUtf8(std::u16string_view text) {
  std::string bytes;
  EncodeUtf8(text, bytes);
  return bytes;
}

std::string EncodeUtf8(std::u32string_view text) {
  std::u16string units;
  units.reserve(text.size());
  for (char32_t code : text) {
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
    char16_t* end = nullptr;
    char16_t pair[2];
    end = pair;
    AppendCodePoint(code, end);
    units.append(pair, end);
  }
  return EncodeUtf8(std::u16string_view(units));
}

std::string EncodeUtf16Le(std::u16string_view text) {
  std::string bytes(2 * text.size(), '\0');
  for (std::size_t i = 0; i < text.size(); ++i) {
    bytes[2 * i] = static_cast<char>(text[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<char>(text[i] >> 8);
  }
  return bytes;
}

std::optional<std::u32string> DecodeUtf8(std::string_view bytes) {
  std::u16string units;
  if (Utf8Decoder(false).Decode(bytes, true, units)) return std::nullopt;
  std::u32string codes;
  codes.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char32_t unit = units[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size()) {
      codes.push_back(0x10000 + ((unit - 0xD800) << 10) + (units[++i] - 0xDC00u));
    } else {
      codes.push_back(unit);
    }
  }
  return codes;
}

}  // namespace tolvi::toolbox
