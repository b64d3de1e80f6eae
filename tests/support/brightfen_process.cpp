// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/brightfen_process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include "process/process_services.h"

// The process environment, which the constructor copies into the child's environment.
extern char** environ;

namespace {

// The record as it starts: level 5, HP 500, MP 100, max HP 500, max MP 100,
// power 20, defence 15, coordinates 30 and 25, experience 0. HP and
// experience move on every tick and the two bytes after the level are
// padding; -1 marks those bytes, which are not compared.
constexpr size_t kRecordSize = kBrightfenRecordSize;
// Values are little-endian bytes, compared one at a time. For example, max HP 500 appears as 0xF4,
// 1 at offset 12, and the level takes offsets 0 and 1.
constexpr std::array<int, kRecordSize> kInitialRecord = {
    5,  0, -1, -1, -1, -1, -1, -1, 100, 0, 0, 0, 0xF4, 1, 0, 0, 100, 0,  0,  0,
    20, 0, 0,  0,  15, 0,  0,  0,  30,  0, 0, 0, 25,   0, 0, 0, -1,  -1, -1, -1,
};

// True when every entry that is not -1 equals its byte. bytes must hold at least kRecordSize
// bytes.
bool IsInitialRecord(const unsigned char* bytes) {
  for (size_t i = 0; i < kRecordSize; ++i) {
    if (kInitialRecord[i] >= 0 && bytes[i] != kInitialRecord[i]) return false;
  }
  return true;
}

// Reads a region a chunk at a time.
void ScanRegion(CProcessHandle& target, const MemoryRegion& region, std::vector<uint32_t>& hits) {
  // The buffer holds a chunk plus one record, so a record that starts near the end of a chunk is
  // still read whole in the same pass.
  constexpr uint64_t kChunk = 1 << 20;
  std::vector<unsigned char> buffer(kChunk + kRecordSize);
  const uint64_t end = uint64_t{region.base} + region.size;
  for (uint64_t start = region.base; start + kRecordSize <= end; start += kChunk) {
    // Reads at most kChunk + 39 bytes, which is enough for a record starting at the last 4-aligned
    // offset of the chunk. A short region is read in one pass.
    const uint64_t length = std::min<uint64_t>(kChunk + kRecordSize - 1, end - start);
    // A chunk that cannot be read is skipped whole, and the next chunk is still tried.
    if (!target.Read(start, buffer.data(), length)) continue;
    // i < kChunk leaves records starting in the overlap to the next chunk, so no address is
    // reported twice.
    for (uint64_t i = 0; i + kRecordSize <= length && i < kChunk; i += 4) {
      if (IsInitialRecord(&buffer[i])) hits.push_back(static_cast<uint32_t>(start + i));
    }
  }
}

}  // namespace

CBrightfenProcess::CBrightfenProcess(std::string path, bool onDisplay) {
  std::vector<std::string> variables;
  // Unless onDisplay, any inherited QT_QPA_PLATFORM is dropped below and replaced by offscreen, so
  // the child sees only one.
  if (!onDisplay) variables.emplace_back("QT_QPA_PLATFORM=offscreen");
  for (char** variable = environ; *variable; ++variable) {
    if (onDisplay || std::strncmp(*variable, "QT_QPA_PLATFORM=", 16) != 0)
      variables.emplace_back(*variable);
  }
  // envp points into the strings of variables, which must outlive the spawn call.
  std::vector<char*> envp;
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);
  char* argv[] = {path.data(), nullptr};
  // On failure pid_ stays 0, so Stop does nothing and Pid reports 0.
  if (posix_spawn(&pid_, path.c_str(), nullptr, nullptr, argv, envp.data()) != 0) pid_ = 0;
}

void CBrightfenProcess::Stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  // Waits for the child to exit and reaps it. pid_ is then cleared, so a second Stop or the
  // destructor does nothing.
  waitpid(pid_, nullptr, 0);
  pid_ = 0;
}

std::vector<uint32_t> FindInitialBrightfenRecords(CProcessServices& services,
                                                  CProcessHandle& target) {
  std::vector<uint32_t> hits;
  uint64_t address = services.LowestApplicationAddress();
  while (address < (uint64_t{1} << 32)) {
    const std::optional<MemoryRegion> region = target.QueryRegion(address);
    // A missing or empty region ends the walk, which would otherwise query the same address
    // forever.
    if (!region || region->size == 0) break;
    if (region->committed && region->readable && region->writable)
      ScanRegion(target, *region, hits);
    // The next query starts where this region ends.
    address = uint64_t{region->base} + region->size;
  }
  return hits;
}
