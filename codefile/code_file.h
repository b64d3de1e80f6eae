// SPDX-License-Identifier: GPL-3.0-or-later
// The code file: a header with the run settings, then every code with its
// line records. Integers are little-endian; strings are an int32 byte count
// and that many CP932 bytes. Each line writes and reads its own record
// (line_records.cpp); this file holds the header and the code records.
//
// Limits. Everything the reader accepts, the writer can write, and the other
// way round: a string, count or token list over its limit makes the reader
// refuse the file and the writer refuse to write it (the save fails and the
// old file stays). The dialogs keep every text within its limit, so a
// refused save points to a bug rather than to what the user typed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/code.h"
#include "process/process_name.h"

constexpr size_t kMaxExeNameBytes = kEngineExeNameBytes;  // the dedicated process's name
constexpr size_t kMaxSourceBytes = 1 << 20;               // a typed-arithmetic line's text
constexpr size_t kMaxTokenCount = 1 << 20;                // a typed-arithmetic line's tokens
constexpr size_t kMaxCodeCount = 100000;                  // codes in one file
constexpr size_t kMaxLineCount = 100000;                  // lines in one code
constexpr size_t kMaxFileLineCount = 1000000;             // lines of all codes in one file
constexpr size_t kMaxCodeFileBytes = 64 << 20;            // larger files are not read at all

// The run settings a code file carries.
struct CodeFileSettings {
  int32_t timerInterval = 1000;  // ms
  std::string dedicatedExe;      // "" = none
  int32_t autoAttach = 0;
  int32_t startDelay = 3000;  // ms
  bool stepLimitOn = true;
  uint32_t maxSteps = 1000000;
};

struct CodeFileContents {
  CodeFileSettings settings;
  std::vector<std::unique_ptr<CCode>> codes;
};

enum class CodeFileStatus {
  kOk,
  kUnreadable,  // not a code file, damaged, cut short or over a limit
  kTooOld,      // data version below the one this reader knows
  kTooNew,      // needs a newer reader
};

// Parses a whole code file. On kOk, out holds its settings (a negative timer
// interval read as 1000) and codes; otherwise out is unspecified.
CodeFileStatus ReadCodeFile(std::span<const uint8_t> bytes, CodeFileContents& out);

// The bytes of a code file holding settings and codes; false when a string,
// count or token list is over its limit.
bool WriteCodeFile(const CodeFileSettings& settings,
                   const std::vector<std::unique_ptr<CCode>>& codes, std::vector<uint8_t>& out);

// The CP932 message shown for a refused version; "" for other statuses.
std::string CodeFileStatusMessage(CodeFileStatus status);

// The path a code file is saved to: path itself when it holds ".cod" or
// ".COD" anywhere, else path + ".cod".
std::string CodeFilePath(const std::string& path);
