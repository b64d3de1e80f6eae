// SPDX-License-Identifier: GPL-3.0-or-later
#include "codefile/code_file.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "codefile/byte_stream.h"
#include "engine/code_engine.h"
#include "platform/file_bytes.h"
#include "platform/text_codec.h"

namespace {

// The first four bytes of every code file; ReadVersions refuses anything else as unreadable.
constexpr char kMagic[4] = {'T', 'V', 'R', 'L'};
// The layout this program writes, and the oldest reader that understands it.
constexpr int32_t kDataVersion = 4;
// The reader version written into each file; on reading, a file whose reader version is above this
// is refused as too new.
constexpr int32_t kReaderVersion = 4;
// Settings end with this many bytes, written as zeros and skipped unread.
constexpr size_t kReservedBytes = 64;
constexpr int32_t kDefaultTimerInterval = 1000;
// The smallest records, to refuse counts the remaining bytes cannot hold.
constexpr size_t kMinCodeRecordBytes = 4 + 4 + 1 + 4;
// A line record is at least its kind byte and its indent byte, as in an end or return line.
constexpr size_t kMinLineRecordBytes = 2;

// Reads a non-negative count, refusing one over limit or one that would
// need more than the remaining bytes at minRecordBytes each.
size_t ReadCount(CByteReader& in, size_t limit, size_t minRecordBytes) {
  // The division keeps the check free of overflow: with 100 bytes left and 13-byte code records,
  // at most 7 codes are accepted.
  int32_t count = 0;
  if (!in.ReadI32(count)) return 0;
  if (count < 0 || static_cast<size_t>(count) > limit ||
      static_cast<size_t>(count) > in.Remaining() / minRecordBytes) {
    in.Fail();
    return 0;
  }
  return static_cast<size_t>(count);
}

CodeFileStatus ReadVersions(CByteReader& in) {
  uint8_t magic[4] = {};
  // All four reads are attempted even after a short one, since the sticky failure makes later
  // reads harmless; Ok() is then checked once.
  for (uint8_t& byte : magic) in.ReadU8(byte);
  if (!in.Ok() || !std::equal(std::begin(magic), std::end(magic), std::begin(kMagic))) {
    return CodeFileStatus::kUnreadable;
  }
  int32_t dataVersion = 0;
  if (!in.ReadI32(dataVersion)) return CodeFileStatus::kUnreadable;
  // Only data versions below 4 are too old; a higher data version is still read when its reader
  // version is at most 4.
  if (dataVersion < kDataVersion) return CodeFileStatus::kTooOld;
  int32_t readerVersion = 0;
  if (!in.ReadI32(readerVersion)) return CodeFileStatus::kUnreadable;
  if (readerVersion > kReaderVersion) return CodeFileStatus::kTooNew;
  return CodeFileStatus::kOk;
}

// Return values are ignored here. A short read fails the reader, and ReadCodeFile reports that
// through its final Ok() check.
void ReadSettings(CByteReader& in, CodeFileSettings& settings) {
  in.ReadI32(settings.timerInterval);
  if (settings.timerInterval < 0) settings.timerInterval = kDefaultTimerInterval;
  int32_t hasDedicatedExe = 0;
  in.ReadI32(hasDedicatedExe);
  in.ReadI32(settings.autoAttach);
  // Cleared first so a file without a dedicated exe does not keep a name from earlier settings.
  // The string is read only when the flag is exactly 1, which is what WriteSettings writes.
  settings.dedicatedExe.clear();
  if (hasDedicatedExe == 1) in.ReadString(settings.dedicatedExe, kMaxExeNameBytes);
  in.ReadI32(settings.startDelay);
  uint8_t stepLimitOn = 0;
  in.ReadU8(stepLimitOn);
  settings.stepLimitOn = stepLimitOn != 0;
  // Read raw, although WriteSettings always writes autoAttach as 0 or 1.
  in.ReadU32(settings.maxSteps);
  in.Skip(kReservedBytes);
}

void WriteSettings(CByteWriter& out, const CodeFileSettings& settings) {
  const bool hasDedicatedExe = !settings.dedicatedExe.empty();
  out.WriteI32(settings.timerInterval);
  out.WriteI32(hasDedicatedExe ? 1 : 0);
  out.WriteI32(settings.autoAttach != 0 ? 1 : 0);
  if (hasDedicatedExe) out.WriteString(settings.dedicatedExe, kMaxExeNameBytes);
  out.WriteI32(settings.startDelay);
  out.WriteU8(settings.stepLimitOn ? 1 : 0);
  out.WriteU32(settings.maxSteps);
  out.WriteZeros(kReservedBytes);
}

// The kind byte decides the line; kinds the program does not know make an
// end line, which then reads only its indent.
std::unique_ptr<CCodeLine> ReadLineRecord(CByteReader& in) {
  // The kind byte is consumed here, so each line's Read starts at its first field.
  uint8_t kind = 0;
  if (!in.ReadU8(kind)) return nullptr;
  std::unique_ptr<CCodeLine> line = CreateLine(kind);
  return line->Read(in) ? std::move(line) : nullptr;
}

// linesLeft: how many more lines the file may hold; a line takes far more
// memory than its record, so the lines of all codes together are bounded.
std::unique_ptr<CCode> ReadCodeRecord(CByteReader& in, size_t& linesLeft) {
  // The name, activation and enabled fields use the sticky failure; ReadCount then refuses the
  // line count, leaving zero lines and a failed reader.
  auto code = std::make_unique<CCode>();
  in.ReadString(code->name, kMaxNameBytes);
  in.ReadI32(code->activation);
  in.ReadU8(code->enabled);
  const size_t lineCount = ReadCount(in, std::min(kMaxLineCount, linesLeft), kMinLineRecordBytes);
  // The declared count is charged against the file's budget before any line is read.
  linesLeft -= lineCount;
  code->lines.reserve(lineCount);
  // A line whose Read fails is dropped. The reader has then failed, which ends the loop and makes
  // the whole code nullptr.
  for (size_t i = 0; i < lineCount && in.Ok(); ++i) {
    std::unique_ptr<CCodeLine> line = ReadLineRecord(in);
    if (line) code->lines.push_back(std::move(line));
  }
  return in.Ok() ? std::move(code) : nullptr;
}

void WriteCodeRecord(CByteWriter& out, const CCode& code) {
  out.WriteString(code.name, kMaxNameBytes);
  out.WriteI32(code.activation);
  out.WriteU8(code.enabled);
  // Fails before the count is cast to int32, so an oversized list is never written with a
  // truncated count.
  if (code.lines.size() > kMaxLineCount) out.Fail();
  out.WriteI32(static_cast<int32_t>(code.lines.size()));
  for (const auto& line : code.lines) line->Write(out);
}

size_t LineCount(const std::vector<std::unique_ptr<CCode>>& codes) {
  size_t count = 0;
  for (const auto& code : codes) count += code->lines.size();
  return count;
}

// Whether the codes of a and b together stay within what one file may hold.
bool FitsInOneFile(const std::vector<std::unique_ptr<CCode>>& a,
                   const std::vector<std::unique_ptr<CCode>>& b) {
  // Two codes with 600000 lines each pass the code count but fail the 1000000-line total.
  return a.size() + b.size() <= kMaxCodeCount && LineCount(a) + LineCount(b) <= kMaxFileLineCount;
}

CodeFileSettings SettingsOf(const CCodeEngine& engine) {
  return {engine.timerInterval, engine.dedicatedExe, engine.autoAttach,
          engine.startDelay,    engine.stepLimitOn,  engine.maxSteps};
}

void ApplySettings(const CodeFileSettings& settings, CCodeEngine& engine) {
  engine.timerInterval = settings.timerInterval;
  engine.dedicatedExe = settings.dedicatedExe;
  engine.autoAttach = settings.autoAttach;
  engine.startDelay = settings.startDelay;
  engine.stepLimitOn = settings.stepLimitOn;
  engine.maxSteps = settings.maxSteps;
}

// Reads and parses the file at path; a version refusal leaves its message
// in loadError.
bool ReadCodeFileAt(const std::string& path, CodeFileContents& contents, std::string& loadError) {
  // A missing, unreadable or oversized file returns false here and leaves loadError unchanged.
  std::vector<uint8_t> bytes;
  if (!ReadFileBytes(path, kMaxCodeFileBytes, bytes)) return false;
  const CodeFileStatus status = ReadCodeFile(bytes, contents);
  if (status == CodeFileStatus::kOk) return true;
  const std::string message = CodeFileStatusMessage(status);
  // kUnreadable has no message, so loadError keeps its earlier value in that case.
  if (!message.empty()) loadError = message;
  return false;
}

}  // namespace

CodeFileStatus ReadCodeFile(std::span<const uint8_t> bytes, CodeFileContents& out) {
  CByteReader in(bytes);
  const CodeFileStatus versions = ReadVersions(in);
  if (versions != CodeFileStatus::kOk) return versions;
  // Settings land in out before the code count is checked, so a failed read can leave out partly
  // filled.
  ReadSettings(in, out.settings);
  const size_t codeCount = ReadCount(in, kMaxCodeCount, kMinCodeRecordBytes);
  out.codes.clear();
  out.codes.reserve(codeCount);
  // One budget is shared by all codes, each ReadCodeRecord lowering it by its line count.
  size_t linesLeft = kMaxFileLineCount;
  for (size_t i = 0; i < codeCount && in.Ok(); ++i) {
    std::unique_ptr<CCode> code = ReadCodeRecord(in, linesLeft);
    if (code) out.codes.push_back(std::move(code));
  }
  return in.Ok() ? CodeFileStatus::kOk : CodeFileStatus::kUnreadable;
}

bool WriteCodeFile(const CodeFileSettings& settings,
                   const std::vector<std::unique_ptr<CCode>>& codes, std::vector<uint8_t>& out) {
  CByteWriter writer;
  for (char byte : kMagic) writer.WriteU8(static_cast<uint8_t>(byte));
  writer.WriteI32(kDataVersion);
  writer.WriteI32(kReaderVersion);
  WriteSettings(writer, settings);
  // An empty second list applies the file-wide code and line limits to codes alone.
  if (!FitsInOneFile(codes, {})) writer.Fail();
  writer.WriteI32(static_cast<int32_t>(codes.size()));
  for (const auto& code : codes) WriteCodeRecord(writer, *code);
  if (!writer.Ok()) return false;
  // Only a fully successful write replaces out; on failure out keeps its previous contents.
  out = writer.TakeBytes();
  return true;
}

std::string CodeFileStatusMessage(CodeFileStatus status) {
  switch (status) {
    case CodeFileStatus::kTooOld:
      return Cp932("データバージョンが古すぎるため読み出せません。");
    case CodeFileStatus::kTooNew:
      return Cp932(
          "データのバージョンが新しいので、読み出せません。\n最新版のソフトをダウンロードして下さい"
          "。");
    default:
      return {};
  }
}

std::string CodeFilePath(const std::string& path) {
  // Matched anywhere in the path: "a.cod.bak" is kept as is, while "x.Cod" becomes "x.Cod.cod".
  const bool named =
      path.find(".cod") != std::string::npos || path.find(".COD") != std::string::npos;
  return named ? path : path + ".cod";
}

bool CCodeEngine::SaveFile(std::string& path) {
  // The caller's path gets the extension even when the save then fails; filePath changes only on
  // success.
  path = CodeFilePath(path);
  std::vector<uint8_t> bytes;
  if (!WriteCodeFile(SettingsOf(*this), codes, bytes) || !ReplaceFileContents(path, bytes)) {
    return false;
  }
  filePath = path;
  return true;
}

// On any failure, the current codes, settings and filePath stay as they were.
bool CCodeEngine::LoadFile(const std::string& path) {
  CodeFileContents contents;
  if (!ReadCodeFileAt(path, contents, loadError)) return false;
  codes = std::move(contents.codes);
  ApplySettings(contents.settings, *this);
  filePath = path;
  // Cleared after the new codes and settings are in place.
  std::fill(std::begin(variables), std::end(variables), 0);
  return true;
}

bool CCodeEngine::AddFile(const std::string& path) {
  // With no file loaded yet, adding behaves as a full load, settings included.
  if (filePath.empty()) return LoadFile(path);
  CodeFileContents contents;
  // The codes added must still fit in one file, or they could never be saved.
  if (!ReadCodeFileAt(path, contents, loadError) || !FitsInOneFile(codes, contents.codes)) {
    return false;
  }
  // Only the codes are appended. The added file's settings and path are dropped, and filePath is
  // unchanged.
  codes.insert(codes.end(), std::make_move_iterator(contents.codes.begin()),
               std::make_move_iterator(contents.codes.end()));
  return true;
}
