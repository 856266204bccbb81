#include "dictionary/reader.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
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

// Opens `file` for reading once CheckFileKind has passed it, and gives its
// length in bytes: at least one, at most kMaxDictionaryFileBytes.
std::size_t OpenDictionaryFile(const std::filesystem::path& file, std::ifstream& in) {
  CheckFileKind(file);
  in.open(file, std::ios::binary | std::ios::ate);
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
  in.seekg(0);
  return static_cast<std::size_t>(length);
}

// Reads the whole open file, `length` bytes, to `at`.
void ReadOpenFile(std::ifstream& in, const std::filesystem::path& file, char* at,
                  std::size_t length) {
  if (!in.read(at, static_cast<std::streamsize>(length)))
    throw DictionaryError(DictionaryFault::kCannotRead, file, 0, "cannot read the file");
  in.close();
}

// Makes the `count` units at `units`, which hold a file's bytes as they
// were read, little-endian code units: nothing to do where that is the
// machine's own order.
void FromLittleEndian([[maybe_unused]] char16_t* units, [[maybe_unused]] std::size_t count) {
  if constexpr (std::endian::native != std::endian::little) {
    for (std::size_t i = 0; i < count; ++i) {
      units[i] = static_cast<char16_t>(static_cast<char16_t>(units[i] >> 8) |
                                       static_cast<char16_t>(units[i] << 8));
    }
  }
}

// Writes the code units of UTF-16LE `bytes` to `units` (bytes.size() / 2
// of them: a final odd byte is ignored).
void DecodeLittleEndian(std::string_view bytes, char16_t* units) {
  if (bytes.size() < 2) return;  // (an empty view may have no data at all)
  std::memcpy(units, bytes.data(), bytes.size() / 2 * 2);
  FromLittleEndian(units, bytes.size() / 2);
}

// Reads `file`'s code units into `text`, which then holds exactly those.
void ReadDictionaryUnits(const std::filesystem::path& file, std::u16string& text) {
  std::ifstream in;
  const std::size_t length = OpenDictionaryFile(file, in);
  text.resize((length + 1) / 2);  // room for a final odd byte too
  ReadOpenFile(in, file, reinterpret_cast<char*>(text.data()), length);
  text.resize(length / 2);
  FromLittleEndian(text.data(), text.size());
}

}  // namespace

DictionaryLines SplitDictionaryBytes(std::string_view bytes) {
  DictionaryLines result;
  result.text.resize(bytes.size() / 2);
  DecodeLittleEndian(bytes, result.text.data());
  result.lines = SplitAtCrLf(result.text);
  return result;
}

std::string ReadDictionaryBytes(const std::filesystem::path& file) {
  std::ifstream in;
  const std::size_t length = OpenDictionaryFile(file, in);
  std::string bytes(length, '\0');
  ReadOpenFile(in, file, bytes.data(), length);
  return bytes;
}

DictionaryLines ReadDictionaryFile(const std::filesystem::path& file) {
  DictionaryLines result;
  ReadDictionaryUnits(file, result.text);
  result.lines = SplitAtCrLf(result.text);
  return result;
}

namespace {

// Lines end at CR LF only.
bool CrLfAt(const char16_t* p, const char16_t* end) {
  return *p == u'\r' && end - p > 1 && p[1] == u'\n';
}
bool AtLineEnd(const char16_t* p, const char16_t* end) { return p == end || CrLfAt(p, end); }

// Gives `reading` the units as CharTable::Assign does. A reading that has
// never held a text (most of them while loading) takes a new one, as
// Assign would after moving it, without the move's steps.
void SetReading(CharTable& table, TextRef& reading, std::u16string_view units) {
  if (reading.capacity == 0 && !units.empty()) {
    reading = table.NewText(units);
  } else {
    table.Assign(reading, units);
  }
}

// Fills the readings from the text of a Char.lib, one line after another
// as SplitAtCrLf cuts them, without cutting them first.
void LoadCharText(std::u16string_view text, const std::filesystem::path& file, CharTable& table) {
  const char16_t* p = text.data();
  const char16_t* const end = p + text.size();
  for (std::size_t n = 1;; ++n) {
    if (AtLineEnd(p, end)) throw Malformed(file, n, "the line is empty");
    if (*p == u' ') throw Malformed(file, n, "the line begins with a space");
    const char16_t key = *p++;
    const char16_t* const reading = p;  // up to the first space or the line's end
    while (p != end && (*p > u' ' || (*p != u' ' && !CrLfAt(p, end)))) ++p;
    const auto length = static_cast<std::size_t>(p - reading);
    SetReading(table, table[key].Reading, std::u16string_view(reading, length));  // a later line wins
    if (length == 1) table.OneCharReadingCodes.push_back(CharTable::Signed(key));
    while (!AtLineEnd(p, end)) ++p;
    if (p == end) return;
    p += 2;  // past the CR LF
  }
}

// The fields of one word item: the word, then its N syllables; fields after
// the last syllable are counted but not kept.
template <int N>
struct ItemFields {
  std::array<std::u16string_view, static_cast<std::size_t>(N) + 1> fields;
  std::size_t count = 0;
};

// Splits the item that starts at `p`, in one pass: a field ends at ',', '#'
// or the line's end, the item at '#' or the line's end. This gives the same
// items and fields as cutting the text into lines, each line at '#' and
// then each item at ','. Leaves `p` at the '#', CR LF or end that closes
// the item.
template <int N>
ItemFields<N> SplitItem(const char16_t*& p, const char16_t* end) {
  constexpr std::size_t kSyllables = static_cast<std::size_t>(N);
  ItemFields<N> item;
  const char16_t* field_start = p;
  for (;; ++p) {
    // ',', '#' and CR all lie below '-': one test passes over most units.
    if (p != end && *p > u',') continue;
    const bool item_ends = AtLineEnd(p, end) || *p == u'#';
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

// The items of a word file's text: one per line and one more per '#'.
std::size_t CountItems(std::u16string_view text) {
  std::size_t items = 1;
  // Without a branch in the loop, which the compiler can then vectorise.
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    items += static_cast<std::size_t>(text[i] == u'#') +
             static_cast<std::size_t>((text[i] == u'\r') & (text[i + 1] == u'\n'));
  }
  if (!text.empty()) items += static_cast<std::size_t>(text.back() == u'#');
  return items;
}

// Fills the words of N characters from the text of a word file, line by
// line as SplitAtCrLf cuts them, without cutting them first.
template <int N>
void LoadWordText(std::u16string_view text, const std::filesystem::path& file, CharTable& table) {
  WordStore<N>& store = table.Store<N>();
  // Every item is one word: reserving for all of them up front spares the
  // stores their reallocations (and the moves of the syllable strings).
  const std::size_t items = CountItems(text);
  store.WordChars.reserve(store.WordChars.size() + items);
  store.Words.reserve(store.Words.size() + items);
  const char16_t* p = text.data();
  const char16_t* const end = p + text.size();
  for (std::size_t n = 1;; ++n) {
    if (AtLineEnd(p, end)) throw Malformed(file, n, "the line is empty");
    const char16_t first_char = *p;
    const auto first = static_cast<std::uint32_t>(store.Words.size());
    std::int32_t count = 0;
    for (;;) {
      ++count;
      const char16_t* const item_start = p;
      const ItemFields<N> item = SplitItem<N>(p, end);
      // Built only for a message: the load itself makes no string per item.
      auto where = [count] { return "item " + std::to_string(count); };
      if (p == item_start) throw Malformed(file, n, where() + " is empty");
      if (item.count < static_cast<std::size_t>(N) + 1) {
        throw Malformed(file, n,
                        where() + " needs " + std::to_string(N) + " syllables, has " +
                            std::to_string(item.count - 1));
      }
      StoreWord<N>(item, store, table);
      if (p == end || *p != u'#') break;  // the line's end
      ++p;
    }
    // A later line for the same first character replaces the earlier list;
    // the earlier words stay in the store as dead entries.
    CharTable::List<N>(table[first_char]) = WordList{count, first};
    if (p == end) return;
    p += 2;  // past the CR LF
  }
}

}  // namespace

void LoadCharLines(const DictionaryLines& lines, const std::filesystem::path& file,
                   CharTable& table) {
  LoadCharText(lines.text, file, table);
}

template <int N>
void LoadWordLines(const DictionaryLines& lines, const std::filesystem::path& file,
                   CharTable& table) {
  LoadWordText<N>(lines.text, file, table);
}

template void LoadWordLines<2>(const DictionaryLines&, const std::filesystem::path&, CharTable&);
template void LoadWordLines<3>(const DictionaryLines&, const std::filesystem::path&, CharTable&);
template void LoadWordLines<4>(const DictionaryLines&, const std::filesystem::path&, CharTable&);

void FinishLoading(CharTable& table) {
  for (std::size_t code = 0; code < CharTable::kSize; ++code) {
    CharRecord& record = table[static_cast<char16_t>(code)];
    if (record.Reading.length == 0) SetReading(table, record.Reading, kNoReading);
  }
  table.BuildIndexes();
}

namespace {

// Room for one file's code units at a time, reused from file to file and
// never cleared: a file's units are written before they are read.
class UnitBuffer {
 public:
  char16_t* Room(std::size_t units) {
    if (units > capacity_) {
      units_ = std::make_unique_for_overwrite<char16_t[]>(units);
      capacity_ = units;
    }
    return units_.get();
  }

 private:
  std::unique_ptr<char16_t[]> units_;
  std::size_t capacity_ = 0;
};

// The units of the arena that loading the four files, of `units[i]` code
// units each, can take at most, so that the arena is sized once (the room
// is only reserved; what the texts do not take is never touched):
// - Char.lib: a reading is at most its line less the key, and gets two
//   units of room, which a line's CR LF pays for; every code left without
//   a reading gets kNoReading and its room, four units.
// - a word file of N-character words: an item's syllables are at most the
//   item less its N commas, and each gets two units of room, so an item
//   takes at most its own length and N. The items' lengths and the one
//   unit at least between two items make the file's length, so the items
//   take at most that length, N - 1 per item, and one; and an item is at
//   least N units long (its commas).
std::size_t ArenaBound(const std::array<std::size_t, 4>& units) {
  std::size_t bound = units[0] + 2 + 4 * CharTable::kSize;
  for (std::size_t n = 2; n <= 4; ++n) {
    const std::size_t file_units = units[n - 1];
    const std::size_t most_items = (file_units + 1) / (n + 1);
    bound += file_units + (n - 1) * most_items + 1;
  }
  return bound;
}

// Loads the four files of `folder` and finishes the table: `read(file,
// index, buffer)` gives the code units of file `index` (0 to 3, in the
// order of kDictionaryFileNames), using `buffer`'s room. `units` are the
// files' sizes in code units as far as they are known beforehand (0 where
// not), for sizing the arena and the buffer once.
template <class ReadUnits>
void LoadFiles(const std::filesystem::path& folder, const std::array<std::size_t, 4>& units,
               ReadUnits read, CharTable& table) {
  table.ReserveArena(ArenaBound(units));
  UnitBuffer buffer;
  buffer.Room(*std::max_element(units.begin(), units.end()) + 1);  // and a final odd byte
  for (std::size_t f = 0; f < kDictionaryFileNames.size(); ++f) {
    const std::filesystem::path file = folder / kDictionaryFileNames[f];
    const std::u16string_view text = read(file, f, buffer);
    switch (f) {
      case 0:
        LoadCharText(text, file, table);
        break;
      case 1:
        LoadWordText<2>(text, file, table);
        break;
      case 2:
        LoadWordText<3>(text, file, table);
        break;
      default:
        LoadWordText<4>(text, file, table);
        break;
    }
  }
  FinishLoading(table);
}

}  // namespace

void LoadDictionaries(const std::filesystem::path& folder, CharTable& table) {
  // The sizes only size the arena and the buffer; a file that cannot be
  // examined, or has changed by the time it is read, is reported or
  // handled when it is read, in its turn.
  std::array<std::size_t, 4> units{};
  for (std::size_t f = 0; f < units.size(); ++f) {
    std::error_code error;
    const std::uintmax_t bytes = std::filesystem::file_size(folder / kDictionaryFileNames[f], error);
    if (!error && bytes <= kMaxDictionaryFileBytes) units[f] = static_cast<std::size_t>(bytes / 2);
  }
  LoadFiles(
      folder, units,
      [](const std::filesystem::path& file, std::size_t, UnitBuffer& buffer) {
        std::ifstream in;
        const std::size_t length = OpenDictionaryFile(file, in);
        char16_t* const text = buffer.Room((length + 1) / 2);  // a final odd byte too
        ReadOpenFile(in, file, reinterpret_cast<char*>(text), length);
        FromLittleEndian(text, length / 2);
        return std::u16string_view(text, length / 2);
      },
      table);
}

void LoadDictionaries(const std::filesystem::path& folder, const std::array<std::string, 4>& files,
                      CharTable& table) {
  std::array<std::size_t, 4> units{};
  for (std::size_t f = 0; f < units.size(); ++f) units[f] = files[f].size() / 2;
  LoadFiles(
      folder, units,
      [&files](const std::filesystem::path& file, std::size_t index, UnitBuffer& buffer) {
        const std::string& bytes = files[index];
        if (bytes.empty()) {
          throw DictionaryError(DictionaryFault::kEmpty, file, 0, "the file is empty");
        }
        char16_t* const text = buffer.Room(bytes.size() / 2);
        DecodeLittleEndian(bytes, text);
        return std::u16string_view(text, bytes.size() / 2);
      },
      table);
}

}  // namespace tolvi
