// The few operating-system services the tolvipinyin command needs; the only
// file of the command with platform-specific code is platform.cpp.

#ifndef TOLVI_TOOLS_CLI_PLATFORM_H_
#define TOLVI_TOOLS_CLI_PLATFORM_H_

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tools/toolbox/paths.h"

namespace tolvi::cli {

using toolbox::ExecutablePath;
using toolbox::PathFromUtf8;
using toolbox::Utf8Arguments;

// Whether `stream` is a terminal.
bool IsTerminal(std::FILE* stream);

// The width in columns of the terminal behind `stream`, or 0 when it is no
// terminal or the system cannot tell.
int TerminalColumns(std::FILE* stream);

// Makes an interrupt or termination signal write `clear` (bytes that erase
// the progress line) to standard error before the program ends as the
// signal would end it. An empty text removes the handler again. The text is
// copied; at most 512 bytes are kept.
void ClearOnInterrupt(const std::string& clear);

// The size of the file behind `stream` when it is a regular file.
std::optional<std::uint64_t> RegularFileSize(std::FILE* stream);

// Switches `stream` to binary mode where text mode would translate bytes.
void SetBinaryMode(std::FILE* stream);

// Windows: a console the command writes to shows the UTF-8 it writes (the
// console's output code page becomes UTF-8 until the process exits).
// Elsewhere: nothing.
void UseUtf8Console();

// glibc: memory the program frees stays in the process for its next
// allocations instead of going back to the system. Creating the table
// allocates and frees several buffers of a megabyte or more in turn, and
// each one handed back would have its pages faulted in afresh by the next
// (about a fifth of the command's start). On Linux the heap is also grown
// once by the table's size and given huge-page advice, so the table is
// faulted in 2 MiB at a time. Elsewhere: nothing.
void KeepFreedMemory();
// Opens a file for binary reading by its UTF-8 name, or returns null.
std::FILE* OpenForReading(const std::string& utf8_name);
// Creates or truncates a file for binary writing by its UTF-8 name, or
// returns null.
std::FILE* OpenForWriting(const std::string& utf8_name);

// The value of an environment variable, when it is set and not empty.
std::optional<std::string> EnvironmentValue(const char* name);


}  // namespace tolvi::cli

#endif  // TOLVI_TOOLS_CLI_PLATFORM_H_
