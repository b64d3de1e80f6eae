// SPDX-License-Identifier: GPL-3.0-or-later
// What each line kind does when a code runs (the typed-arithmetic line has
// its own evaluator).
#include <cstring>
#include <new>
#include <vector>

#include "engine/code_line.h"
#include "engine/code_status_sink.h"
#include "engine/line_ops.h"
#include "engine/message_format.h"
#include "engine/run_context.h"
#include "engine/save_file.h"
#include "process/process_services.h"

namespace {

using line_ops::IsVariableIndex;

// The largest block a save or load line moves; anything bigger is refused
// before memory is set aside for it.
constexpr uint64_t kMaxDataFileBytes = 64u << 20;

// A "$n" marker reads this many bytes; the last is always taken as NUL.
constexpr size_t kMessageStringBytes = 260;

int StopWith(CRunContext& ctx, int32_t error) {
  ctx.errorCode = error;
  return 0;
}

// Some key states answer "pressed since the previous query" only once; the
// second answer of two queries in a row tells whether the key is down now.
bool ModifierHeld(CRunContext& ctx, int virtualKey) {
  ctx.AsyncKeyState(virtualKey);
  return ctx.AsyncKeyState(virtualKey);
}

int32_t ValueOrVariable(const CRunContext& ctx, uint8_t inVariable, int32_t value) {
  return inVariable ? ctx.variables[value] : value;
}

bool ReadTargetString(CRunContext& ctx, uint32_t address, std::string& out) {
  char buffer[kMessageStringBytes];
  if (!ctx.ReadMemory(address, buffer, sizeof buffer)) return false;
  buffer[sizeof buffer - 1] = '\0';
  out.assign(buffer, std::strlen(buffer));
  return true;
}

// Sets aside length bytes; false (and nothing set aside) beyond the limit
// or when memory runs out.
bool Allocate(std::vector<uint8_t>& buffer, uint64_t length) {
  if (length > kMaxDataFileBytes) return false;
  try {
    buffer.resize(static_cast<size_t>(length));
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace

int CEndLine::Execute() {
  return StopWith(RunContext(), kErrNone);
}

int CLabelLine::Execute() {
  return 1;
}

int CJumpLine::Execute() {
  return RunContext().JumpTo(target, isCall != 0);
}

int CReturnLine::Execute() {
  return RunContext().ReturnFromCall();
}

int CAssignLine::Execute() {
  return line_ops::Assign(RunContext(), *this);
}

int CConditionLine::Execute() {
  CRunContext& ctx = RunContext();
  bool holds = false;
  if (!line_ops::Condition(ctx, *this, holds)) return 0;
  if (!holds) ctx.skipNext = true;
  return 1;
}

int CKeyCheckLine::Execute() {
  CRunContext& ctx = RunContext();
  if (!IsVariableIndex(var)) return StopWith(ctx, kErrBadVariableIndex);
  if ((shift && !ModifierHeld(ctx, vk::kShift)) || (ctrl && !ModifierHeld(ctx, vk::kControl)) ||
      (alt && !ModifierHeld(ctx, vk::kMenu))) {
    ctx.variables[var] = 0;
    return 1;
  }
  // Key codes index the key states just as variable numbers index the variables.
  if (key < 0 || key >= kKeyCount) return StopWith(ctx, kErrBadVariableIndex);
  if (!ctx.AsyncKeyState(key)) {
    ctx.keyStates[key] = 0;
    ctx.variables[var] = 0;
    return 1;
  }
  ctx.variables[var] = ctx.keyStates[key] ? 2 : 1;
  ctx.keyStates[key] = 1;
  if (!ctx.IsTargetForeground()) ctx.variables[var] = 0;
  return 1;
}

int CMessageLine::Execute() {
  CRunContext& ctx = RunContext();
  const std::optional<std::string> shown = ExpandMessage(
      text, ctx.variables,
      [&ctx](uint32_t address, std::string& out) { return ReadTargetString(ctx, address, out); });
  if (!shown) return StopWith(ctx, kErrMemoryRead);
  if (ctx.sink) ctx.sink->SetMessage(ctx.currentRow, shown->c_str());
  return 1;
}

int CSaveLine::Execute() {
  CRunContext& ctx = RunContext();
  if ((addrInVar && !IsVariableIndex(addr)) || (sizeInVar && !IsVariableIndex(size))) {
    return StopWith(ctx, kErrBadVariableIndex);
  }
  ctx.errorCode = kErrNone;
  // A file that cannot be opened and a size that cannot be set aside stop
  // the run without an error code of their own.
  std::optional<CSaveFile> file = CSaveFile::Open(fileName, CSaveFile::Mode::Write);
  if (!file) return 0;
  const auto address = static_cast<uint32_t>(ValueOrVariable(ctx, addrInVar, addr));
  const int32_t length = ValueOrVariable(ctx, sizeInVar, size);
  std::vector<uint8_t> buffer;
  if (length < 0 || !Allocate(buffer, static_cast<uint64_t>(length))) return 0;
  if (!buffer.empty() && !ctx.ReadMemory(address, buffer.data(), buffer.size())) {
    return StopWith(ctx, kErrMemoryRead);
  }
  if (!file->WriteAll(buffer.data(), buffer.size()) || !file->Resize(buffer.size())) {
    return StopWith(ctx, kErrFileSave);
  }
  return 1;
}

int CLoadLine::Execute() {
  CRunContext& ctx = RunContext();
  if (addrInVar && !IsVariableIndex(addr)) return StopWith(ctx, kErrBadVariableIndex);
  ctx.errorCode = kErrNone;
  std::optional<CSaveFile> file = CSaveFile::Open(fileName, CSaveFile::Mode::Read);
  if (!file) return StopWith(ctx, kErrFileRead);
  const std::optional<uint64_t> length = file->Size();
  if (!length || *length > kMaxDataFileBytes) return StopWith(ctx, kErrFileRead);
  std::vector<uint8_t> buffer;
  if (!Allocate(buffer, *length)) return 0;
  if (!file->ReadAll(buffer.data(), buffer.size())) return StopWith(ctx, kErrFileRead);
  const auto address = static_cast<uint32_t>(ValueOrVariable(ctx, addrInVar, addr));
  if (!buffer.empty() && !ctx.WriteMemory(address, buffer.data(), buffer.size())) {
    return StopWith(ctx, kErrMemoryWrite);
  }
  return 1;
}
