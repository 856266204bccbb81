// Output assembly shared by the converters: a result is gathered as a list
// of pieces that point at the table's strings, the text's own code units or
// a run of spaces, and copied once into a string of the exact final size.
//
// A piece list stands for the converters' slots: one slot per text position,
// empty slots left out, in position order. The pointed-to strings must stay
// unchanged until Join (the table is not written during a conversion).

#ifndef TOLVI_CONVERT_PIECES_H_
#define TOLVI_CONVERT_PIECES_H_

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace tolvi {

class PieceList {
 public:
  void Reserve(std::size_t count) { pieces_.reserve(count); }

  void Add(const char16_t* data, std::size_t size) {
    pieces_.push_back(std::u16string_view(data, size));
    total_ += size;
  }
  void Add(std::u16string_view text) { Add(text.data(), text.size()); }

  // Adds `count` spaces.
  void AddSpaces(std::size_t count) {
    while (count > 0) {
      const std::size_t n = count < kSpaces.size() ? count : kSpaces.size();
      Add(kSpaces.data(), n);
      count -= n;
    }
  }

  std::size_t total() const { return total_; }

  std::u16string Join() const {
    std::u16string result(total_, u'\0');
    char16_t* out = result.data();
    for (const std::u16string_view piece : pieces_) {
      CopyUnits(out, piece.data(), piece.size());
      out += piece.size();
    }
    return result;
  }

 private:
  // Nearly every piece is a syllable or a character of at most eight
  // units: those are copied with two fixed-size moves that may overlap,
  // which saves a library call per piece; longer ones go to memcpy.
  static void CopyUnits(char16_t* out, const char16_t* in, std::size_t n) {
    if (n >= 4 && n <= 8) {
      std::memcpy(out, in, 8);
      std::memcpy(out + n - 4, in + n - 4, 8);
    } else if (n >= 2 && n < 4) {
      std::memcpy(out, in, 4);
      std::memcpy(out + n - 2, in + n - 2, 4);
    } else if (n == 1) {
      *out = *in;
    } else if (n > 8) {
      std::memcpy(out, in, n * sizeof(char16_t));
    }
  }

  static constexpr std::u16string_view kSpaces = u"                                ";
  std::vector<std::u16string_view> pieces_;
  std::size_t total_ = 0;
};

}  // namespace tolvi

#endif  // TOLVI_CONVERT_PIECES_H_
