// Character rules shared by the builder and the checker.

#ifndef TOLVI_TOOLS_DICT_TEXT_RULES_H_
#define TOLVI_TOOLS_DICT_TEXT_RULES_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/toolbox/utf8.h"

namespace tolvi::dict {

// Han ideographs as dictionary keys: the CJK unified ideographs of the
// Basic Multilingual Plane (U+3400..U+4DBF, U+4E00..U+9FFF), the
// compatibility ideographs (U+F900..U+FAFF) and the ideographic zero 〇.
bool IsHan(char32_t code);

// The tools' codec (tools/toolbox/utf8.h): DecodeUtf8 gives the code points
// of valid UTF-8 or nothing; EncodeUtf8 writes UTF-32 or UTF-16 text.
using toolbox::DecodeUtf8;
using toolbox::EncodeUtf8;

// The text between single quotes, for reports.
std::string Quoted(std::string_view text);

// `count` and the word for it, for reports: Count(1, "entry", "entries") is
// "1 entry", Count(2, ...) "2 entries".
std::string Count(std::size_t count, std::string_view one, std::string_view more);

// The fault of a `what` given as `value` that is none of `words`, worded
// alike by both commands: "unknown notation 'pinyin' (use numbers, none,
// zhuyin or initials)".
std::string UnknownChoice(std::string_view what, std::string_view value,
                          const std::vector<std::string_view>& words);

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
