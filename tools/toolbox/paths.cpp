/*
 * Converts paths to and from UTF-8 and works out the program's arguments, its own file and its
 * dictionary folders. Both platform branches define the same functions, so callers need no
 * conditionals.
 */
#include "tools/toolbox/paths.h"

#include <system_error>

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#endif

namespace tolvi::toolbox {

std::filesystem::path PathFromUtf8(std::string_view utf8) {
  // char8_t marks the bytes as UTF-8; Windows would read a plain char string in the ANSI code
  // page.
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string PathToUtf8(const std::filesystem::path& path) {
  const std::u8string utf8 = path.u8string();
  return std::string(utf8.begin(), utf8.end());
}

#ifndef TOLVI_DICT_FROM_BIN
#define TOLVI_DICT_FROM_BIN "../share/tolvipinyin"
#endif

std::string_view ShippedDictionaryFromProgram() { return TOLVI_DICT_FROM_BIN; }

std::vector<std::filesystem::path> ShippedDictionaryPlaces(const std::filesystem::path& executable) {
  const std::filesystem::path folder = executable.parent_path();
  std::vector<std::filesystem::path> places = {
      (folder / PathFromUtf8(TOLVI_DICT_FROM_BIN)).lexically_normal()};
  // With the default setting /b/bin/tool gives /b/share/tolvipinyin both times; normalising first
  // lets the comparison drop the second.
  const std::filesystem::path build_tree = (folder / ".." / "share" / "tolvipinyin").lexically_normal();
  if (build_tree != places.front()) places.push_back(build_tree);
  return places;
}

#ifdef _WIN32

std::vector<std::string> Utf8Arguments(int, char**) {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> args;
  for (int i = 1; i < count; ++i) args.push_back(PathToUtf8(std::filesystem::path(wide[i])));
  LocalFree(wide);
  return args;
}

std::filesystem::path ExecutablePath(const std::string& fallback) {
  std::wstring buffer(32768, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
  // A path too long for the buffer is cut and reported as the buffer's size, so that length counts
  // as failure too.
  if (length == 0 || length >= buffer.size()) return PathFromUtf8(fallback);
  buffer.resize(length);
  return std::filesystem::path(buffer);
}

#else

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  // With argc 0 the range is empty instead of starting past its end.
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

std::filesystem::path ExecutablePath(const std::string& fallback) {
  std::error_code error;
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  // Without /proc the fallback is resolved against the current folder.
  if (error) return std::filesystem::absolute(fallback, error);
  return path;
}

#endif

}  // namespace tolvi::toolbox
