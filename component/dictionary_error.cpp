/*
 * Builds a dictionary failure's what() text and keeps its parts as fields.
 */
#include <tolvi/dictionary_error.h>

#include <utility>

namespace tolvi {

namespace {

std::string ComposeMessage(const std::filesystem::path& file, std::size_t line,
                           const std::string& detail) {
  const std::u8string utf8 = file.u8string();
  std::string message(utf8.begin(), utf8.end());
  if (line != 0) message += ": line " + std::to_string(line);
  message += ": ";
  message += detail;
  return message;
}

}  // namespace

// The base is initialized first, so the message is composed before file and detail are moved from.
DictionaryError::DictionaryError(DictionaryFault fault, std::filesystem::path file,
                                 std::size_t line, std::string detail)
    : std::runtime_error(ComposeMessage(file, line, detail)),
      fault_(fault),
      file_(std::move(file)),
      line_(line),
      detail_(std::move(detail)) {}

}  // namespace tolvi
