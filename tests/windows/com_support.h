// Small helpers of the Wine test client: a reference holder for COM
// interfaces, BSTR and string conversions, and the pass/fail tally.

#ifndef TOLVI_TESTS_WINDOWS_COM_SUPPORT_H_
#define TOLVI_TESTS_WINDOWS_COM_SUPPORT_H_

#include <windows.h>
#include <oleauto.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "tests/dictionary_fixture.h"

namespace tolvi::wine_test {

// Holds one reference to a COM interface and releases it.
template <typename T>
class Ref {
 public:
  Ref() = default;
  ~Ref() { Reset(); }
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;

  T* get() const { return pointer_; }
  T* operator->() const { return pointer_; }
  explicit operator bool() const { return pointer_ != nullptr; }
  // For out parameters: releases the old reference first.
  T** Put() {
    Reset();
    return &pointer_;
  }
  void** PutVoid() { return reinterpret_cast<void**>(Put()); }
  void Reset() {
    if (pointer_ != nullptr) pointer_->Release();
    pointer_ = nullptr;
  }

 private:
  T* pointer_ = nullptr;
};

// The text of a BSTR, embedded U+0000 included; a null BSTR is empty.
inline std::u16string FromBstr(BSTR text) {
  if (text == nullptr) return {};
  return std::u16string(reinterpret_cast<const char16_t*>(text), SysStringLen(text));
}

inline BSTR NewBstr(std::u16string_view text) {
  return SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.data()),
                           static_cast<UINT>(text.size()));
}

inline std::u16string FromWide(std::wstring_view text) {
  return std::u16string(text.begin(), text.end());
}

// Printable form for messages, in quotes: printable ASCII as is, the rest
// as \uXXXX.
inline std::string Show(std::u16string_view text) { return "\"" + fixtures::Show(text) + "\""; }
inline std::string Show(std::wstring_view text) { return Show(FromWide(text)); }

inline std::string Hex(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(hr));
  return text;
}

// The description of the thread's error info (taking it), or "" when none.
inline std::wstring TakeErrorDescription() {
  IErrorInfo* info = nullptr;
  if (GetErrorInfo(0, &info) != S_OK || info == nullptr) return {};
  BSTR description = nullptr;
  info->GetDescription(&description);
  info->Release();
  std::wstring text = description != nullptr ? std::wstring(description, SysStringLen(description))
                                             : std::wstring();
  SysFreeString(description);
  return text;
}

// Counts checks and prints one line per failure, then the closing line
// "N passed, M failed".
class Tally {
 public:
  void Check(bool ok, const std::string& name, const std::string& detail = {}) {
    if (ok) {
      ++passed_;
      return;
    }
    ++failed_;
    std::printf("FAIL: %s%s%s\n", name.c_str(), detail.empty() ? "" : ": ", detail.c_str());
    std::fflush(stdout);
  }
  void CheckHr(HRESULT actual, HRESULT expected, const std::string& name) {
    Check(actual == expected, name, "HRESULT " + Hex(actual) + ", expected " + Hex(expected));
  }
  void CheckText(std::u16string_view actual, std::u16string_view expected,
                 const std::string& name) {
    Check(actual == expected, name, Show(actual) + ", expected " + Show(expected));
  }
  int Finish(const char* what) const {
    std::printf("%s: %d passed, %d failed\n", what, passed_, failed_);
    return failed_ == 0 ? 0 : 1;
  }

 private:
  int passed_ = 0;
  int failed_ = 0;
};

}  // namespace tolvi::wine_test

#endif  // TOLVI_TESTS_WINDOWS_COM_SUPPORT_H_
