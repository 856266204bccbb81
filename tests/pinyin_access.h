// Lets tests observe a Pinyin instance's preparations.

#ifndef TOLVI_TESTS_PINYIN_ACCESS_H_
#define TOLVI_TESTS_PINYIN_ACCESS_H_

#include <cstdint>

#include <tolvi/pinyin.h>

#include "dictionary/char_table.h"

namespace tolvi {

// Reads a Pinyin instance's preparation count, table and stored pair directly, without converting
// anything, so tests can compare them between ChangeText calls. Table returns a reference into the
// instance's table, not a copy.
class PinyinTestAccess {
 public:
  static std::uint64_t Preparations(const Pinyin& pinyin) { return pinyin.preparations_; }
  static const CharTable& Table(const Pinyin& pinyin) { return *pinyin.table_; }
  static std::uint8_t CurFlag0(const Pinyin& pinyin) { return pinyin.CurFlag0; }
  static std::uint8_t CurFlag1(const Pinyin& pinyin) { return pinyin.CurFlag1; }
};

}  // namespace tolvi

#endif  // TOLVI_TESTS_PINYIN_ACCESS_H_
