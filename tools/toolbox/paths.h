// Paths spelled in UTF-8, the tools' one encoding for names in arguments,
// messages and reports, on every platform.

#ifndef TOLVI_TOOLS_TOOLBOX_PATHS_H_
#define TOLVI_TOOLS_TOOLBOX_PATHS_H_

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tolvi::toolbox {

// A path from its UTF-8 spelling.
std::filesystem::path PathFromUtf8(std::string_view utf8);

// The UTF-8 spelling of a path.
std::string PathToUtf8(const std::filesystem::path& path);

// The folders where a program at `executable` looks for the shipped
// dictionary, in order: where the install put it (the install's dictionary
// folder relative to its program folder, ../share/tolvipinyin by default),
// then the build tree's <build>/share/tolvipinyin beside <build>/bin, when
// that is another folder.
std::vector<std::filesystem::path> ShippedDictionaryPlaces(const std::filesystem::path& executable);

// The install's dictionary folder relative to its program folder, as the
// build was configured ("../share/tolvipinyin" by default), for help texts.
std::string_view ShippedDictionaryFromProgram();

// The program's arguments after argv[0], as UTF-8: on Windows from the wide
// command line (argv holds them in the ANSI code page there), elsewhere
// argv as it is.
std::vector<std::string> Utf8Arguments(int argc, char** argv);

// The running program's own file, or `fallback` (argv[0], UTF-8) when the
// system cannot tell.
std::filesystem::path ExecutablePath(const std::string& fallback);

}  // namespace tolvi::toolbox

#endif  // TOLVI_TOOLS_TOOLBOX_PATHS_H_
