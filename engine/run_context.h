// SPDX-License-Identifier: GPL-3.0-or-later
// What a running line sees: the variables, key states, call and expression
// stacks, the run cursor, the error code and the one-page read cache.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "process/target_address.h"

class CCodeStatusSink;

// Error codes of a stopped run.
enum RunError : int32_t {
  kErrNone = 0,
  kErrMemoryRead = 1,
  kErrMemoryWrite = 2,
  kErrLabelNotFound = 3,
  kErrDuplicateLabel = 4,
  kErrStepLimit = 5,
  kErrFileRead = 6,
  kErrFileSave = 7,
  kErrCannotReturn = 8,
  kErrCallNesting = 9,
  kErrExprStackOverflow = 10,
  kErrBadExpression = 11,
  kErrBadVariableIndex = 12,
};

constexpr int kVariableCount = 256;
constexpr int kKeyCount = 256;
constexpr int kCallStackSize = 64;
constexpr int kExprStackSize = 64;
constexpr int32_t kNoLine = -1;

// One entry of the expression stack: a formula token, or an address that
// ptr[] and mod[] made (kind TK_ADDRESS, and TK_MEM_AT for memory there).
struct ExprEntry {
  uint8_t kind = 0;
  int32_t value = 0;
  TargetAddress address = 0;
};

class CRunContext {
 public:
  virtual ~CRunContext() = default;
  virtual int JumpTo(int target, bool isCall) = 0;
  virtual int IsTargetForeground() = 0;
  virtual int ReturnFromCall() = 0;

  // Target memory through the attachment; all-or-nothing.
  virtual bool ReadMemory(TargetAddress address, void* dest, size_t length) = 0;
  virtual bool WriteMemory(TargetAddress address, const void* src, size_t length) = 0;
  // The target's pointer width in bytes (4 or 8), and where a loaded file
  // of that name (upper-cased base name) lies; nullopt when it is not loaded.
  virtual uint8_t TargetPointerWidth() { return 4; }
  virtual uint64_t TargetWindowBase() { return 0; }
  virtual std::optional<TargetAddress> ModuleBase(const std::string& upperName) {
    (void)upperName;
    return std::nullopt;
  }
  // Nonzero while the key is down or when it was pressed since the previous query.
  virtual bool AsyncKeyState(int virtualKey) = 0;

  // Reads 1, 2 or 4 bytes through the one-page cache.
  bool ReadCached(void* dest, uint32_t address, uint32_t length);

  // The one-page read cache, valid inside one run.
  uint32_t pageSize = 4096;
  std::vector<uint8_t> pageBuffer;  // pageSize + 16 bytes
  uint32_t pageBase = 0;
  bool pageValid = false;
  bool pageTailValid = false;  // the 16 bytes after the page were read too

  CCodeStatusSink* sink = nullptr;
  int32_t variables[kVariableCount] = {};
  uint8_t keyStates[kKeyCount] = {};
  int32_t callStack[kCallStackSize] = {};
  int32_t callDepth = 0;
  int32_t exprDepth = 0;
  ExprEntry exprStack[kExprStackSize] = {};
  int32_t nextLine = kNoLine;  // index of the line to execute next
  int32_t lineIndex = 0;
  uint32_t steps = 0;
  bool skipNext = false;
  int32_t errorCode = kErrNone;
  int32_t currentRow = 0;
};

// The process-wide run context: the engine, while one exists.
CRunContext& RunContext();
