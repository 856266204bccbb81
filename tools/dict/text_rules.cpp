/*
 * Classifies code points and words the short texts used in reports about dictionary fields; the
 * functions keep no state.
 */
#include "tools/dict/text_rules.h"

#include <cstdio>

namespace tolvi::dict {

bool IsHan(char32_t code) {
  return (code >= 0x3400 && code <= 0x4DBF) || (code >= 0x4E00 && code <= 0x9FFF) ||
         (code >= 0xF900 && code <= 0xFAFF) || code == 0x3007;
}

std::string Quoted(std::string_view text) {
  std::string quoted;
  quoted.reserve(text.size() + 2);
  quoted += '\'';
  quoted += text;
  quoted += '\'';
  return quoted;
}

std::string Count(std::size_t count, std::string_view one, std::string_view more) {
  std::string text = std::to_string(count);
  text += ' ';
  text += count == 1 ? one : more;
  return text;
}

std::string UnknownChoice(std::string_view what, std::string_view value,
                          const std::vector<std::string_view>& words) {
  std::string text = "unknown " + std::string(what) + " " + Quoted(value) + " (use ";
  for (std::size_t i = 0; i < words.size(); ++i) {
    // Three words come out as "a, b or c", two as "a or b", and one without a separator.
    text += i == 0 ? "" : i + 1 == words.size() ? " or " : ", ";
    text += words[i];
  }
  text += ')';
  return text;
}

std::string CodeName(char32_t code) {
  // Eight hex digits, the prefix and the terminator need 11 bytes, so any 32-bit value fits.
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(code));
  return buffer;
}

std::string ForbiddenCharacter(std::u32string_view field) {
  for (const char32_t code : field) {
    if (code == U'#') return "'#'";
    if (code == U',') return "','";
    if (code == U' ') return "a space";
    // U+2028 and U+2029 are line and paragraph separators outside the control ranges, so they are
    // tested by value.
    if (code < 0x20 || (code >= 0x7F && code < 0xA0) || code == 0x2028 || code == 0x2029) {
      return "control character " + CodeName(code);
    }
  }
  return {};
}

}  // namespace tolvi::dict
