// Turning failures into COM errors: an HRESULT for the caller plus an
// IErrorInfo with a readable description, set on the calling thread as
// SetErrorInfo prescribes (the error object belongs to the failed call, not
// to a global of this DLL).
//
// Every entry point of the DLL catches all C++ exceptions and hands them to
// ReportException, so that none crosses the COM boundary.

#ifndef TOLVI_COMPONENT_WINDOWS_COM_ERRORS_H_
#define TOLVI_COMPONENT_WINDOWS_COM_ERRORS_H_

#include <windows.h>

#include <string_view>

namespace tolvi::com {

// Sets the thread's error info (source "TolviPinyin.Pinyin", interface
// _Pinyin) to `description` and returns `hr`. Never throws.
HRESULT ReportError(HRESULT hr, std::wstring_view description) noexcept;

// Maps the exception being handled to an HRESULT with error info:
// std::bad_alloc -> E_OUTOFMEMORY; tolvi::DictionaryError -> by its fault
// kind, HRESULT_FROM_WIN32 of ERROR_FILE_NOT_FOUND (cannot open),
// ERROR_READ_FAULT (cannot read), ERROR_FILE_TOO_LARGE (too large) or
// ERROR_INVALID_DATA (empty, malformed, not a regular file), the
// description naming file, line and fault; other std::exception -> E_FAIL; anything else ->
// E_UNEXPECTED. `context` opens the description ("Cannot load the
// dictionary"). REQUIRES: called from inside a catch block.
HRESULT ReportException(std::wstring_view context) noexcept;

// UTF-8 (as the engine's messages are) to UTF-16; invalid bytes become
// U+FFFD. Throws std::bad_alloc.
std::wstring WideFromUtf8(std::string_view text);

}  // namespace tolvi::com

#endif  // TOLVI_COMPONENT_WINDOWS_COM_ERRORS_H_
