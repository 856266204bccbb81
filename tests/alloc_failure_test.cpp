// Memory exhaustion at every allocation of creation, preparation and
// conversion: creation fails cleanly, a failed preparation is redone by the
// next call, and a failed conversion leaves the instance as it was.
//
// This binary replaces the global operator new with one that can be told to
// fail after a given number of allocations.

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include <tolvi/pinyin.h>

#include "tests/dictionary_fixture.h"

namespace {

// Allocations left before the next one fails; negative when disarmed.
thread_local long allocations_left = -1;

void* Allocate(std::size_t size) {
  if (allocations_left == 0) throw std::bad_alloc();
  if (allocations_left > 0) --allocations_left;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace tolvi {
namespace {

using fixtures::DictionarySpec;
using fixtures::FixtureDictionary;

// Fails the `n`-th allocation from now on; disarms when it goes out of scope.
class FailAfter {
 public:
  explicit FailAfter(long n) { allocations_left = n; }
  ~FailAfter() { allocations_left = -1; }
};

// Long readings and syllables, so that styling them allocates.
const DictionarySpec& Tables() {
  static const DictionarySpec tables{
      .char_lines = {u"中zhōngzhōngzhōng", u"国guóguóguóguó", u"人rénrénrénrén", u"了a"},
      .bi_lines = {u"中国,zhōngzhōngzhōng,ānguóguóguó"},
      .tri_lines = {u"中国人,zhōng,guó,rénrénrénrén"},
      .quad_lines = {u"人人中国,rén,rén,ōngzhōngzhōng,guóguóguóguó"}};
  return tables;
}

const std::u16string kText = u"中国人人中国。中国\r\n了  人人abc";

std::u16string Convert(Pinyin& pinyin, std::uint8_t Flag0, std::uint8_t flag1) {
  std::u16string text = kText;
  return *pinyin.ChangeText(text, Flag0, flag1);
}

TEST(AllocationFailure, CreationFailsCleanlyAtEveryAllocation) {
  FixtureDictionary dictionary(Tables());
  bool created = false;
  for (long n = 0; !created; ++n) {
    ASSERT_LT(n, 1000000) << "creation never succeeded";
    try {
      FailAfter fail(n);
      Pinyin pinyin(dictionary.path());
      created = true;
    } catch (const std::bad_alloc&) {
    }
  }
}

TEST(AllocationFailure, AFailedPreparationIsRedoneByTheNextCall) {
  FixtureDictionary dictionary(Tables());
  Pinyin reference(dictionary.path());
  for (std::uint8_t Flag0 = 0; Flag0 <= 1; ++Flag0) {
    for (std::uint8_t flag1 = 0; flag1 <= 2; ++flag1) {
      const std::u16string expected = Convert(reference, Flag0, flag1);
      bool failed = true;
      for (long n = 0; failed; ++n) {
        Pinyin pinyin(dictionary.path());
        Convert(pinyin, 1, 1);  // start from another pair
        try {
          FailAfter fail(n);
          std::u16string text = kText;
          pinyin.ChangeText(text, Flag0, flag1);
          failed = false;
        } catch (const std::bad_alloc&) {
        }
        // Whatever the failure left, the same pair now converts soundly.
        EXPECT_EQ(Convert(pinyin, Flag0, flag1), expected)
            << int{Flag0} << "," << int{flag1} << " failing allocation " << n;
      }
    }
  }
}

TEST(AllocationFailure, AFailedConversionLeavesTheInstanceSound) {
  FixtureDictionary dictionary(Tables());
  Pinyin pinyin(dictionary.path());
  for (std::uint8_t Flag0 = 0; Flag0 <= 1; ++Flag0) {
    for (std::uint8_t flag1 = 0; flag1 <= 2; ++flag1) {
      const std::u16string expected = Convert(pinyin, Flag0, flag1);
      bool failed = true;
      for (long n = 0; failed; ++n) {
        std::u16string text = kText;
        try {
          FailAfter fail(n);
          pinyin.ChangeText(text, Flag0, flag1);
          failed = false;
        } catch (const std::bad_alloc&) {
          // The inline layouts empty the caller's text only once their
          // result exists: a failure leaves it as it was, with or without
          // the two guard units.
          if (flag1 == 1) {
            EXPECT_TRUE(text == kText || text == kText + std::u16string(2, u'\0'))
                << int{Flag0} << ",1 failing allocation " << n << ": " << fixtures::Show(text);
          }
        }
        EXPECT_EQ(Convert(pinyin, Flag0, flag1), expected)
            << int{Flag0} << "," << int{flag1} << " failing allocation " << n;
      }
    }
  }
}

}  // namespace
}  // namespace tolvi
