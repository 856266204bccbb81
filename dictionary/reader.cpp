#include "dictionary/reader.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

#include <tolvi/dictionary_error.h>

#include "dictionary/text_marks.h"

namespace tolvi {

namespace {

// The kind of a file that is not a regular file, in words.
const char* FileTypeName(std::filesystem::file_type type) {
  switch (type) {
    case std::filesystem::file_type::directory:
      return "a folder";
    case std::filesystem::file_type::fifo:
      return "a named pipe";
    case std::filesystem::file_type::block:
    case std::filesystem::file_type::character:
      return "a device";
    case std::filesystem::file_type::socket:
      return "a socket";
    default:
      return "not a file";
  }
}

std::string TooLargeText(std::uintmax_t length) {
  return "the file is too large for a dictionary file: " + std::to_string(length) +
         " bytes, the limit is " + std::to_string(kMaxDictionaryFileBytes) + " (64 MiB)";
}

// Rejects what must not be opened or read whole: anything but a regular
// file (a folder would read as garbage, a named pipe would block the read
// forever), and a file above the size limit. The type is taken from the
// path (following links) before the file is opened. A path that cannot be
// examined is left to the open, which reports why.
void CheckFileKind(const std::filesystem::path& file) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(file, error);
  const std::filesystem::file_type type = status.type();
  if (type == std::filesystem::file_type::none || type == std::filesystem::file_type::not_found)
    return;
  if (type != std::filesystem::file_type::regular) {
    throw DictionaryError(DictionaryFault::kNotRegularFile, file, 0,
                          std::string("not a regular file: it is ") + FileTypeName(type));
  }
  const std::uintmax_t length = std::filesystem::file_size(file, error);
  if (!error && length > kMaxDictionaryFileBytes)
    throw DictionaryError(DictionaryFault::kTooLarge, file, 0, TooLargeText(length));
}

DictionaryError Malformed(const std::filesystem::path& file, std::size_t line, std::string detail) {
  return DictionaryError(DictionaryFault::kMalformed, file, line, std::move(detail));
}

}  // namespace

DictionaryLines SplitDictionaryBytes(std::string_view bytes) {
  DictionaryLines result;
  const std::size_t units = bytes.size() / 2;  // a final odd byte is ignored
  result.text.resize(units);
  if constexpr (std::endian::native == std::endian::little) {
    // The file's layout is the native one: one copy, no per-unit work.
    std::memcpy(result.text.data(), bytes.data(), 2 * units);
  } else {
    for (std::size_t i = 0; i < units; ++i) {
      const auto low = static_cast<unsigned char>(bytes[2 * i]);
      const auto high = static_cast<unsigned char>(bytes[2 * i + 1]);
      result.text[i] = static_cast<char16_t>(low | (high << 8));
    }
  }
  result.lines = SplitAtCrLf(result.text);
  return result;
}

std::string ReadDictionaryBytes(const std::filesystem::path& file) {
  CheckFileKind(file);
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  if (!in) {
    const int error = errno;
    throw DictionaryError(DictionaryFault::kCannotOpen, file, 0,
                          std::string("cannot open the file: ") +
                              (error != 0 ? std::strerror(error) : "unknown error"));
  }
  const std::streamoff length = in.tellg();
  if (length < 0) {
    throw DictionaryError(DictionaryFault::kCannotRead, file, 0,
                          "cannot learn the length of the file");
  }
  if (length == 0) throw DictionaryError(DictionaryFault::kEmpty, file, 0, "the file is empty");
  // Checked again on the open file, which may have grown since its size was
  // first taken.
  if (static_cast<std::uintmax_t>(length) > kMaxDictionaryFileBytes) {
    throw DictionaryError(DictionaryFault::kTooLarge, file, 0,
                          TooLargeText(static_cast<std::uintmax_t>(length)));
  }
  std::string bytes(static_cast<std::size_t>(length), '\0');
  in.seekg(0);
  if (!in.read(bytes.data(), static_cast<std::streamsize>(length)))
    throw DictionaryError(DictionaryFault::kCannotRead, file, 0, "cannot read the file");
  in.close();
  return bytes;
}

DictionaryLines ReadDictionaryFile(const std::filesystem::path& file) {
  return SplitDictionaryBytes(ReadDictionaryBytes(file));
}

void LoadCharLines(const DictionaryLines& lines, const std::filesystem::path& file,
                   CharTable& table) {
  for (std::size_t n = 0; n < lines.lines.size(); ++n) {
    const std::u16string_view line = lines.lines[n];
    if (line.empty()) throw Malformed(file, n + 1, "the line is empty");
    if (line[0] == u' ') throw Malformed(file, n + 1, "the line begins with a space");
    const char16_t key = line[0];
    const std::size_t space = line.find(u' ', 1);
    const std::u16string_view reading =
        line.substr(1, space == std::u16string_view::npos ? std::u16string_view::npos : space - 1);
    table.Assign(table[key].Reading, reading);  // a later line for the same key wins
    if (reading.size() == 1) table.OneCharReadingCodes.push_back(CharTable::Signed(key));
  }
}

namespace {

// The fields of one word item: the word, then its N syllables; fields after
// the last syllable are counted but not kept.
template <int N>
struct ItemFields {
  std::array<std::u16string_view, static_cast<std::size_t>(N) + 1> fields;
  std::size_t count = 0;
};

// Splits the item that starts at `p`, in one pass: a field ends at ',', '#'
// or the line's end, the item at '#' or the line's end. This gives the same
// items and fields as splitting the line at '#' and then each item at ','.
// Leaves `p` at the '#' or the end that closes the item.
template <int N>
ItemFields<N> SplitItem(const char16_t*& p, const char16_t* end) {
  constexpr std::size_t kSyllables = static_cast<std::size_t>(N);
  ItemFields<N> item;
  const char16_t* field_start = p;
  for (;; ++p) {
    const bool item_ends = p == end || *p == u'#';
    if (item_ends || *p == u',') {
      if (item.count <= kSyllables) {
        item.fields[item.count] =
            std::u16string_view(field_start, static_cast<std::size_t>(p - field_start));
      }
      ++item.count;
      if (item_ends) return item;
      field_start = p + 1;
    }
  }
}

// Appends the item's word to the store: its WordChars (the first 2 (N = 2)
// or 4 code units of the word field, U+0000 past its end, first unit
// lowest) and its syllables.
template <int N>
void StoreWord(const ItemFields<N>& item, WordStore<N>& store, CharTable& table) {
  constexpr std::size_t kUnits = N == 2 ? 2 : 4;
  const std::u16string_view word_field = item.fields[0];
  WordKey<N> chars = 0;
  for (std::size_t u = 0; u < kUnits && u < word_field.size(); ++u) {
    chars |= static_cast<WordKey<N>>(static_cast<WordKey<N>>(word_field[u]) << (16 * u));
  }
  store.WordChars.push_back(chars);
  WordRecord<N>& word = store.Words.emplace_back();  // filled in place
  for (std::size_t s = 0; s < static_cast<std::size_t>(N); ++s) {
    word.Syllables[s] = table.NewText(item.fields[s + 1]);
  }
}

}  // namespace

template <int N>
void LoadWordLines(const DictionaryLines& lines, const std::filesystem::path& file,
                   CharTable& table) {
  WordStore<N>& store = table.Store<N>();
  // Every item is one word: reserving for all of them up front spares the
  // stores their reallocations (and the moves of the syllable strings).
  const std::size_t items = lines.lines.size() + static_cast<std::size_t>(std::count(
                                                     lines.text.begin(), lines.text.end(), u'#'));
  store.WordChars.reserve(store.WordChars.size() + items);
  store.Words.reserve(store.Words.size() + items);
  for (std::size_t n = 0; n < lines.lines.size(); ++n) {
    const std::u16string_view line = lines.lines[n];
    if (line.empty()) throw Malformed(file, n + 1, "the line is empty");
    const auto first = static_cast<std::uint32_t>(store.Words.size());
    std::int32_t count = 0;
    const char16_t* p = line.data();
    const char16_t* const end = p + line.size();
    for (;;) {
      ++count;
      const char16_t* const item_start = p;
      const ItemFields<N> item = SplitItem<N>(p, end);
      // Built only for a message: the load itself makes no string per item.
      auto where = [count] { return "item " + std::to_string(count); };
      if (p == item_start) throw Malformed(file, n + 1, where() + " is empty");
      if (item.count < static_cast<std::size_t>(N) + 1) {
        throw Malformed(file, n + 1,
                        where() + " needs " + std::to_string(N) + " syllables, has " +
                            std::to_string(item.count - 1));
      }
      StoreWord<N>(item, store, table);
      if (p == end) break;
      ++p;  // past the '#'
    }
    // A later line for the same first character replaces the earlier list;
    // the earlier words stay in the store as dead entries.
    CharTable::List<N>(table[line[0]]) = WordList{count, first};
  }
}

template void LoadWordLines<2>(const DictionaryLines&, const std::filesystem::path&, CharTable&);
template void LoadWordLines<3>(const DictionaryLines&, const std::filesystem::path&, CharTable&);
template void LoadWordLines<4>(const DictionaryLines&, const std::filesystem::path&, CharTable&);

void FinishLoading(CharTable& table) {
  for (std::size_t code = 0; code < CharTable::kSize; ++code) {
    CharRecord& record = table[static_cast<char16_t>(code)];
    if (record.Reading.length == 0) table.Assign(record.Reading, kNoReading);
  }
  table.BuildIndexes();
}

namespace {

// Loads the four files of `folder`, whose lines `lines_of(file, index)`
// gives (index 0 to 3 in the order below), and finishes the table.
template <class LinesOf>
void LoadFiles(const std::filesystem::path& folder, LinesOf lines_of, CharTable& table) {
  // Every reading gets at least four units of the arena, every syllable its
  // own length and two; twice a word file's size bounds its syllables.
  {
    const std::filesystem::path file = folder / kDictionaryFileNames[0];
    const DictionaryLines lines = lines_of(file, 0);
    table.ReserveArena(4 * CharTable::kSize + lines.text.size() + 2 * lines.lines.size());
    LoadCharLines(lines, file, table);
  }
  {
    const std::filesystem::path file = folder / kDictionaryFileNames[1];
    const DictionaryLines lines = lines_of(file, 1);
    table.ReserveArena(2 * lines.text.size());
    LoadWordLines<2>(lines, file, table);
  }
  {
    const std::filesystem::path file = folder / kDictionaryFileNames[2];
    const DictionaryLines lines = lines_of(file, 2);
    table.ReserveArena(2 * lines.text.size());
    LoadWordLines<3>(lines, file, table);
  }
  {
    const std::filesystem::path file = folder / kDictionaryFileNames[3];
    const DictionaryLines lines = lines_of(file, 3);
    table.ReserveArena(2 * lines.text.size());
    LoadWordLines<4>(lines, file, table);
  }
  FinishLoading(table);
}

}  // namespace

void LoadDictionaries(const std::filesystem::path& folder, CharTable& table) {
  LoadFiles(
      folder, [](const std::filesystem::path& file, int) { return ReadDictionaryFile(file); },
      table);
}

void LoadDictionaries(const std::filesystem::path& folder, const std::array<std::string, 4>& files,
                      CharTable& table) {
  LoadFiles(
      folder,
      [&files](const std::filesystem::path& file, int index) {
        const std::string& bytes = files[static_cast<std::size_t>(index)];
        if (bytes.empty()) {
          throw DictionaryError(DictionaryFault::kEmpty, file, 0, "the file is empty");
        }
        return SplitDictionaryBytes(bytes);
      },
      table);
}

}  // namespace tolvi
