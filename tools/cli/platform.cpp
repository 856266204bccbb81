#include "tools/cli/platform.h"

#include <algorithm>
#include <cstdint>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <system_error>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#endif

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tolvi::cli {

namespace {

// What the signal handler writes; set before the handler is installed.
char clear_text[512];
std::atomic<std::size_t> clear_size{0};

void WriteClearText() {
  const std::size_t size = clear_size.load();
  if (size == 0) return;
#ifdef _WIN32
  _write(2, clear_text, static_cast<unsigned>(size));
#else
  [[maybe_unused]] const ssize_t ignored = write(2, clear_text, size);
#endif
}

extern "C" void ClearAndEnd(int signal_number) {
  WriteClearText();
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

}  // namespace

void ClearOnInterrupt(const std::string& clear) {
  const std::size_t size = std::min(clear.size(), sizeof clear_text);
  clear_size.store(0);
  if (size == 0) {
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    return;
  }
  std::memcpy(clear_text, clear.data(), size);
  clear_size.store(size);
  std::signal(SIGINT, ClearAndEnd);
  std::signal(SIGTERM, ClearAndEnd);
}


#ifdef _WIN32


bool IsTerminal(std::FILE* stream) { return _isatty(_fileno(stream)) != 0; }

int TerminalColumns(std::FILE* stream) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  if (!GetConsoleScreenBufferInfo(handle, &info)) return 0;
  return info.srWindow.Right - info.srWindow.Left + 1;
}

std::optional<std::uint64_t> RegularFileSize(std::FILE* stream) {
  struct _stat64 info;
  if (_fstat64(_fileno(stream), &info) != 0 || (info.st_mode & _S_IFREG) == 0) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

void SetBinaryMode(std::FILE* stream) { _setmode(_fileno(stream), _O_BINARY); }

namespace {
UINT console_output_page = 0;  // the code page to give back at exit
void RestoreConsole() { SetConsoleOutputCP(console_output_page); }
}  // namespace

void UseUtf8Console() {
  const UINT page = GetConsoleOutputCP();  // 0 without a console
  if (page == 0 || page == CP_UTF8 || !SetConsoleOutputCP(CP_UTF8)) return;
  console_output_page = page;
  std::atexit(RestoreConsole);
}

std::FILE* OpenForReading(const std::string& utf8_name) {
  return _wfopen(PathFromUtf8(utf8_name).wstring().c_str(), L"rb");
}

std::FILE* OpenForWriting(const std::string& utf8_name) {
  return _wfopen(PathFromUtf8(utf8_name).wstring().c_str(), L"wb");
}

std::optional<std::string> EnvironmentValue(const char* name) {
  const std::wstring wide_name = std::filesystem::path(name).wstring();
  const wchar_t* value = _wgetenv(wide_name.c_str());
  if (value == nullptr || *value == L'\0') return std::nullopt;
  const std::u8string text = std::filesystem::path(value).u8string();
  return std::string(text.begin(), text.end());
}

#else


bool IsTerminal(std::FILE* stream) { return isatty(fileno(stream)) != 0; }

int TerminalColumns(std::FILE* stream) {
  struct winsize size {};
  if (ioctl(fileno(stream), TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

std::optional<std::uint64_t> RegularFileSize(std::FILE* stream) {
  struct stat info;
  if (fstat(fileno(stream), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

void SetBinaryMode(std::FILE*) {}

void UseUtf8Console() {}

std::FILE* OpenForReading(const std::string& utf8_name) { return std::fopen(utf8_name.c_str(), "rb"); }

std::FILE* OpenForWriting(const std::string& utf8_name) { return std::fopen(utf8_name.c_str(), "wb"); }

std::optional<std::string> EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

#endif

void KeepFreedMemory() {
#if defined(__GLIBC__)
  // Blocks of any size come from the heap, which is trimmed only when far
  // more than the table lies free at its top.
  mallopt(M_MMAP_THRESHOLD, 256 << 20);
  mallopt(M_TRIM_THRESHOLD, 512 << 20);
  mallopt(M_TOP_PAD, 16 << 20);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  // The table's blocks (about 20 MB once prepared) are the first large
  // ones, so they come from the heap's first megabytes: growing the heap
  // by that much now and asking for huge pages over it lets the kernel
  // fault the table in 2 MiB at a time rather than in thousands of 4 KiB
  // faults. Only advice: where huge pages are off, nothing changes.
  constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
  const auto start = reinterpret_cast<std::uintptr_t>(sbrk(0));
  // volatile: the compiler would drop a malloc that is freed unused.
  void* volatile block = std::malloc(std::size_t{24} << 20);
  std::free(block);  // stays in the heap, untouched
  const auto end = reinterpret_cast<std::uintptr_t>(sbrk(0));
  const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t last = end & ~(kHugePage - 1);
  if (start != static_cast<std::uintptr_t>(-1) && last > first) {
    madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
  }
#endif
#endif
}

}  // namespace tolvi::cli
