// What each line kind does when a code runs (the typed-arithmetic line has
// its own evaluator).
#include <climits>
#include <cstring>
#include <new>
#include <vector>

#include "engine/code_line.h"
#include "engine/code_status_sink.h"
#include "engine/message_format.h"
#include "engine/run_context.h"
#include "engine/save_file.h"
#include "process/process_services.h"

namespace {

// The largest block a save or load line moves; anything bigger is refused
// before memory is set aside for it.
constexpr uint64_t kMaxDataFileBytes = 64u << 20;

// A "$n" marker reads this many bytes; the last is always taken as NUL.
constexpr size_t kMessageStringBytes = 260;

bool IsVariableIndex(int32_t index) {
  return static_cast<uint32_t>(index) < kVariableCount;
}

bool OperandIndexValid(uint8_t kind, int32_t value) {
  return (kind != Variable && kind != VariableAddress) || IsVariableIndex(value);
}

bool DestinationIndexValid(uint8_t destKind, int32_t dest) {
  return (destKind != kDestVariable && destKind != kDestVariableAddress) || IsVariableIndex(dest);
}

uint32_t LittleEndian(const uint8_t* bytes, int count) {
  uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[i];
  return value;
}

// Signed lines see current memory and sign-extend; unsigned lines read
// through the page cache and zero-extend.
bool ReadTargetValue(CRunContext& ctx, uint32_t address, uint8_t width, bool isSigned,
                     uint32_t& out) {
  const int count = WidthBytes(width);
  uint8_t bytes[4] = {};
  const bool read =
      isSigned ? ctx.ReadMemory(address, bytes, count) : ctx.ReadCached(bytes, address, count);
  if (!read) {
    ctx.errorCode = kErrMemoryRead;
    return false;
  }
  out = LittleEndian(bytes, count);
  if (isSigned && count < 4) {
    const int unused = 32 - 8 * count;
    out = static_cast<uint32_t>(static_cast<int32_t>(out << unused) >> unused);
  }
  return true;
}

bool WriteTargetValue(CRunContext& ctx, uint32_t address, uint8_t width, uint32_t value) {
  const int count = WidthBytes(width);
  uint8_t bytes[4];
  for (int i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
  if (!ctx.WriteMemory(address, bytes, count)) {
    ctx.errorCode = kErrMemoryWrite;
    return false;
  }
  return true;
}

// The operand's value; its variable index has been checked. Kinds that no
// dialog makes count as literals.
bool OperandValue(CRunContext& ctx, uint8_t kind, int32_t value, uint8_t width, bool isSigned,
                  uint32_t& out) {
  switch (kind) {
    case Variable:
      out = static_cast<uint32_t>(ctx.variables[value]);
      return true;
    case Address:
      return ReadTargetValue(ctx, static_cast<uint32_t>(value), width, isSigned, out);
    case VariableAddress:
      return ReadTargetValue(ctx, static_cast<uint32_t>(ctx.variables[value]), width, isSigned,
                             out);
    default:
      out = static_cast<uint32_t>(value);
      return true;
  }
}

// 32-bit arithmetic that never traps: a division or remainder by zero gives
// a, as typed arithmetic does, and INT_MIN / -1 wraps to INT_MIN.
uint32_t Arithmetic(uint8_t op, uint32_t a, uint32_t b, bool isSigned) {
  const auto sa = static_cast<int32_t>(a);
  const auto sb = static_cast<int32_t>(b);
  const bool signedOverflow = sa == INT_MIN && sb == -1;
  switch (op) {
    case kOpAdd:
      return a + b;
    case kOpSub:
      return a - b;
    case kOpMul:
      return a * b;
    case kOpDiv:
      if (b == 0) return a;
      if (!isSigned) return a / b;
      return signedOverflow ? a : static_cast<uint32_t>(sa / sb);
    case kOpMod:
      if (b == 0) return a;
      if (!isSigned) return a % b;
      return signedOverflow ? 0 : static_cast<uint32_t>(sa % sb);
    case kOpAnd:
      return a & b;
    case kOpOr:
      return a | b;
    case kOpShl:
      return a << (b & 31);
    case kOpShr:
      return isSigned ? static_cast<uint32_t>(sa >> (b & 31)) : a >> (b & 31);
    default:  // an operator no dialog makes: the value passes unchanged
      return a;
  }
}

template <typename T>
bool Holds(uint8_t compare, T a, T b) {
  switch (compare) {
    case kCmpEq:
      return a == b;
    case kCmpNe:
      return a != b;
    case kCmpGe:
      return a >= b;
    case kCmpLe:
      return a <= b;
    case kCmpGt:
      return a > b;
    case kCmpLt:
      return a < b;
    default:  // a comparison no dialog makes never holds
      return false;
  }
}

bool Compare(uint8_t compare, uint32_t a, uint32_t b, bool isSigned) {
  return isSigned ? Holds(compare, static_cast<int32_t>(a), static_cast<int32_t>(b))
                  : Holds(compare, a, b);
}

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
  CRunContext& ctx = RunContext();
  if (!DestinationIndexValid(destKind, dest) || !OperandIndexValid(op1Kind, op1) ||
      !OperandIndexValid(op2Kind, op2)) {
    return StopWith(ctx, kErrBadVariableIndex);
  }
  uint32_t a, b;
  if (!OperandValue(ctx, op1Kind, op1, width, isSigned, a)) return 0;
  if (!OperandValue(ctx, op2Kind, op2, width, isSigned, b)) return 0;
  const uint32_t result = Arithmetic(op, a, b, isSigned);
  switch (destKind) {
    case kDestAddress:
      if (!WriteTargetValue(ctx, static_cast<uint32_t>(dest), width, result)) return 0;
      break;
    case kDestVariable:
      ctx.variables[dest] = static_cast<int32_t>(result);
      break;
    case kDestVariableAddress:
      if (!WriteTargetValue(ctx, static_cast<uint32_t>(ctx.variables[dest]), width, result))
        return 0;
      break;
    default:  // a destination no dialog makes: nothing is stored
      break;
  }
  ctx.errorCode = kErrNone;
  return 1;
}

int CConditionLine::Execute() {
  CRunContext& ctx = RunContext();
  if (!OperandIndexValid(op1Kind, op1) || !OperandIndexValid(op2Kind, op2)) {
    return StopWith(ctx, kErrBadVariableIndex);
  }
  uint32_t a, b;
  if (!OperandValue(ctx, op1Kind, op1, width, isSigned, a)) return 0;
  if (!OperandValue(ctx, op2Kind, op2, width, isSigned, b)) return 0;
  ctx.errorCode = kErrNone;
  if (!Compare(compare, a, b, isSigned)) ctx.skipNext = true;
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
