// Pinyin instances over one table, for a program that converts with one
// selector pair on several threads at once (the command's workers).
//
// A Pinyin instance rewrites its table whenever the pair changes, which is
// why instances normally share nothing. Conversion itself only reads the
// table, so instances that keep to the pair the table was prepared for can
// all read one copy: the table is loaded and prepared once, for that pair
// only, and each further instance costs a pointer. An instance that is
// given another pair takes a copy of the table first and prepares that, so
// the shared table is never written and every instance keeps the public
// rule: one call at a time on one instance, any instances on any threads.
//
// Internal: not installed; the tools use it through tools/cli.

#ifndef TOLVI_COMPONENT_SHARED_TABLE_H_
#define TOLVI_COMPONENT_SHARED_TABLE_H_

#include <cstdint>
#include <filesystem>
#include <memory>

#include <tolvi/pinyin.h>

namespace tolvi {

class SharedTable {
 public:
  // Loads the dictionary as Pinyin's constructors do and prepares it for
  // (Flag0, flag1) alone. Throws DictionaryError or std::bad_alloc.
  SharedTable(const std::filesystem::path& folder, std::uint8_t Flag0, std::uint8_t flag1);
  SharedTable(const DictionaryFiles& files, std::uint8_t Flag0, std::uint8_t flag1);
  // Takes a table as the loader leaves it (from the command's table image,
  // tools/image) and prepares it for (Flag0, flag1) alone.
  SharedTable(std::unique_ptr<CharTable> loaded, std::uint8_t Flag0, std::uint8_t flag1);
  // Takes a table already prepared for (Flag0, flag1), its outputs
  // composed (the command's table image read in place, tools/image).
  struct Prepared {};
  SharedTable(std::unique_ptr<CharTable> prepared, std::uint8_t Flag0, std::uint8_t flag1,
              Prepared);

  // A new instance over the table, with CharNum() = 75 and the pair
  // (Flag0, flag1) already prepared. Thread-safe.
  std::unique_ptr<Pinyin> MakePinyin() const;

  // The table itself, for another reader that keeps to its pair (the
  // command's ruby writer); it is never written.
  std::shared_ptr<const CharTable> Table() const { return table_; }
  std::uint8_t Flag0() const { return Flag0_; }
  std::uint8_t flag1() const { return flag1_; }

 private:
  std::shared_ptr<CharTable> table_;
  std::uint8_t Flag0_;
  std::uint8_t flag1_;
};

}  // namespace tolvi

#endif  // TOLVI_COMPONENT_SHARED_TABLE_H_
