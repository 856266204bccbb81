// Character rules shared by the builder and the checker.

#ifndef TOLVI_TOOLS_DICT_TEXT_RULES_H_
#define TOLVI_TOOLS_DICT_TEXT_RULES_H_

#include <optional>
#include <string>
#include <string_view>

namespace tolvi::dict {

// Han ideographs as dictionary keys: the CJK unified ideographs of the
// Basic Multilingual Plane (U+3400..U+4DBF, U+4E00..U+9FFF), the
// compatibility ideographs (U+F900..U+FAFF) and the ideographic zero 〇.
bool IsHan(char32_t code);

// Decodes UTF-8; an empty optional when the bytes are not valid UTF-8
// (overlong forms and surrogate code points included).
std::optional<std::u32string> DecodeUtf8(std::string_view bytes);

std::string EncodeUtf8(std::u32string_view text);
std::string EncodeUtf8(std::u16string_view text);  // BMP text and surrogate pairs

// The text between single quotes, for reports.
std::string Quoted(std::string_view text);

// "U+4E2D"
std::string CodeName(char32_t code);

// The first character that no field of a dictionary may hold, described for
// a report ("'#'", "',' ", "a space", "control character U+0009"), or an
// empty string. '#' and ',' separate items and fields in the word files, a
// space ends a reading in Char.lib and is a style mark in syllables, and
// control characters (CR and LF among them) would break lines.
std::string ForbiddenCharacter(std::u32string_view field);

}  // namespace tolvi::dict

#endif  // TOLVI_TOOLS_DICT_TEXT_RULES_H_
