// SPDX-License-Identifier: GPL-3.0-or-later
// A process for the tests of the process services to look into. It lays out
// memory with known contents and protections, prints where each piece is as
// "name=0xHEX" lines followed by "ready", and exits when it reads "exit" or
// when its standard input closes.
//
//   pattern    three pages of the pattern byte(i) = i * 7 + 3 (mod 256)
//   readonly   a page of the same pattern, protected read-only
//   guarded    a readable page of the pattern, directly followed by
//   hole       a page that cannot be read or written (PROT_NONE), which
//              the maps list as reserved address space ("---p")
//   region     two read-write pages mapped at a fixed address, alone in
//              their part of the address space
//   across4g   with --across-4g: two read-write pages from 4 GiB - 1 page on
//   values     two read-write pages of 32-bit values, zero but for
//              123456789 at 0x10 and 0xFFC, 987654321 at 0x1020
//   farvalues  four read-write pages alone at a fixed address, whose third
//              page cannot be read although the maps list it as readable
//              and writable (a shared mapping past the end of its empty
//              file): 123456789 at 0x40 and 0x3040, 987654321 at 0x44, the
//              rest zero
//   big        with --big N: N MiB of the pattern byte at a fixed address,
//              each MiB holding the 32-bit value 0x1BADB002 at 0x100; a
//              further "huge" asks the kernel for transparent huge pages
//              there, "small" for 4 KiB pages only
//   floats     a read-write page, zero but for the float 1.5 at 0 and the
//              double 1000.25 at 8
//   records    a read-write page holding three 40-byte records of the
//              structure Unit below, then the 32-bit value 0x1234ABCD (at 120):
//              word level = 10 + i, WORD flags = 0x8000 | i, long hp = 100 (i + 1),
//              short stats[4] = {i, -i, 100 + i, 7}, char name[8] = "UNITi",
//              float speed = 1.5 + i, byte kind = 200 + i, BYTE mask = 0xF0 | i,
//              SHORT delta = -1000 i, double weight = 1000.25 (i + 1)
//   pagesize   the page size
//
// The line "step" changes values: those at 0x10 of values and 0x40 of
// farvalues go down by 1, those at 0x1020 of values and 0x44 of farvalues
// up by 5, the float of floats up by 0.25 and its double down by 0.5.
#include <linux/capability.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "tests/support/game_protocol.h"

namespace {

using namespace game_protocol;

constexpr size_t kPage = 4096;
// Above the heap, which starts up to 1 GiB past a non-PIE program.
constexpr uintptr_t kRegionAddress = 0x70000000;
constexpr uintptr_t kAcross4gAddress = 0xFFFFF000;
constexpr uintptr_t kFarValuesAddress = 0x6F000000;
constexpr uintptr_t kBigAddress = 0x50000000;
constexpr size_t kMiB = 1024 * 1024;
constexpr uint32_t kFirstValue = 123456789;
constexpr uint32_t kSecondValue = 987654321;
constexpr uint32_t kBigValue = 0x1BADB002;

alignas(kPage) unsigned char g_pattern[3 * kPage];
alignas(kPage) unsigned char g_readOnly[kPage];
alignas(kPage) unsigned char g_guarded[2 * kPage];
alignas(kPage) unsigned char g_values[2 * kPage];
alignas(kPage) unsigned char g_floats[kPage];
alignas(kPage) unsigned char g_records[kPage];
unsigned char* g_farValues = nullptr;

constexpr size_t kRecordBytes = 40;

void FillRecords() {
  for (int i = 0; i < 3; ++i) {
    unsigned char* r = g_records + kRecordBytes * static_cast<size_t>(i);
    const uint16_t level = static_cast<uint16_t>(10 + i);
    const uint16_t flags = static_cast<uint16_t>(0x8000 | i);
    const int32_t hp = 100 * (i + 1);
    const int16_t stats[4] = {static_cast<int16_t>(i), static_cast<int16_t>(-i),
                              static_cast<int16_t>(100 + i), 7};
    const float speed = 1.5f + static_cast<float>(i);
    const int16_t delta = static_cast<int16_t>(-1000 * i);
    const double weight = 1000.25 * (i + 1);
    std::memcpy(r, &level, 2);
    std::memcpy(r + 2, &flags, 2);
    std::memcpy(r + 4, &hp, 4);
    std::memcpy(r + 8, stats, 8);
    std::snprintf(reinterpret_cast<char*>(r + 16), 8, "UNIT%d", i);
    std::memcpy(r + 24, &speed, 4);
    r[28] = static_cast<unsigned char>(200 + i);
    r[29] = static_cast<unsigned char>(0xF0 | i);
    std::memcpy(r + 30, &delta, 2);
    std::memcpy(r + 32, &weight, 8);
  }
  const uint32_t gold = 0x1234ABCD;
  std::memcpy(g_records + 3 * kRecordBytes, &gold, 4);
}

void FillPattern(unsigned char* bytes, size_t length) {
  for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<unsigned char>(i * 7 + 3);
}

template <typename T>
void Put(unsigned char* base, size_t offset, T value) {
  std::memcpy(base + offset, &value, sizeof value);
}

template <typename T>
void Add(unsigned char* base, size_t offset, T amount) {
  T value;
  std::memcpy(&value, base + offset, sizeof value);
  Put(base, offset, static_cast<T>(value + amount));
}

void StepValues() {
  Add(g_floats, 0, 0.25f);
  Add(g_floats, 8, -0.5);
  Add(g_values, 0x10, static_cast<uint32_t>(-1));
  Add(g_farValues, 0x40, static_cast<uint32_t>(-1));
  Add(g_values, 0x1020, 5u);
  Add(g_farValues, 0x44, 5u);
}

[[noreturn]] void Fail(const char* what) {
  std::perror(what);
  std::exit(2);
}

void* MapFixed(uintptr_t address, size_t length) {
  void* mapped = mmap(reinterpret_cast<void*>(address), length, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
  if (mapped != reinterpret_cast<void*>(address)) Fail("mmap");
  return mapped;
}

// Replaces the page at address by a readable and writable page of an empty
// file: every access to it faults, yet the maps list it as accessible.
void MapPastEndOfFile(unsigned char* address) {
  const int fd = memfd_create("past-end", MFD_CLOEXEC);
  if (fd < 0) Fail("memfd_create");
  if (mmap(address, kPage, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, fd, 0) != address) {
    Fail("mmap past end");
  }
  close(fd);
}

}  // namespace

// A user's game holds no capability; neither does this stand-in when the
// tests run as root, so that the ptrace helper serves it as it serves a game.
void DropCapabilities() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3] = {};
  if (syscall(SYS_capset, &header, none) != 0) Fail("capset");
}

int main(int argc, char** argv) {
  DropCapabilities();
  if (static_cast<size_t>(sysconf(_SC_PAGESIZE)) != kPage) Fail("page size");
  FillPattern(g_pattern, sizeof g_pattern);
  FillPattern(g_readOnly, sizeof g_readOnly);
  FillPattern(g_guarded, sizeof g_guarded);
  if (mprotect(g_readOnly, kPage, PROT_READ) != 0) Fail("mprotect read-only");
  if (mprotect(g_guarded + kPage, kPage, PROT_NONE) != 0) Fail("mprotect hole");
  FillPattern(static_cast<unsigned char*>(MapFixed(kRegionAddress, 2 * kPage)), 2 * kPage);
  bool across4g = argc > 1 && std::strcmp(argv[1], "--across-4g") == 0;
  if (across4g) MapFixed(kAcross4gAddress, 2 * kPage);
  Put(g_values, 0x10, kFirstValue);
  Put(g_values, 0xFFC, kFirstValue);
  Put(g_values, 0x1020, kSecondValue);
  Put(g_floats, 0, 1.5f);
  Put(g_floats, 8, 1000.25);
  FillRecords();
  g_farValues = static_cast<unsigned char*>(MapFixed(kFarValuesAddress, 4 * kPage));
  Put(g_farValues, 0x40, kFirstValue);
  Put(g_farValues, 0x3040, kFirstValue);
  Put(g_farValues, 0x44, kSecondValue);
  MapPastEndOfFile(g_farValues + 2 * kPage);
  size_t bigMiB = argc > 2 && std::strcmp(argv[1], "--big") == 0 ? std::stoul(argv[2]) : 0;
  if (bigMiB > 0) {
    auto* big = static_cast<unsigned char*>(MapFixed(kBigAddress, bigMiB * kMiB));
    // Before the first touch, so that the pages come as asked.
    if (argc > 3) {
      const bool huge = std::strcmp(argv[3], "huge") == 0;
      madvise(big, bigMiB * kMiB, huge ? MADV_HUGEPAGE : MADV_NOHUGEPAGE);
    }
    FillPattern(big, bigMiB * kMiB);
    for (size_t mib = 0; mib < bigMiB; ++mib) Put(big, mib * kMiB + 0x100, kBigValue);
  }

  Offer("pattern", reinterpret_cast<uintptr_t>(g_pattern));
  Offer("readonly", reinterpret_cast<uintptr_t>(g_readOnly));
  Offer("guarded", reinterpret_cast<uintptr_t>(g_guarded));
  Offer("hole", reinterpret_cast<uintptr_t>(g_guarded + kPage));
  Offer("region", kRegionAddress);
  if (across4g) Offer("across4g", kAcross4gAddress);
  Offer("values", reinterpret_cast<uintptr_t>(g_values));
  Offer("farvalues", kFarValuesAddress);
  Offer("floats", reinterpret_cast<uintptr_t>(g_floats));
  Offer("records", reinterpret_cast<uintptr_t>(g_records));
  if (bigMiB > 0) Offer("big", kBigAddress);
  Offer("pagesize", kPage);
  Ready();
  ServeLines(
      0,
      [](const std::string& line) {
        if (line == "step") StepValues();
      },
      [] {});
  return 0;
}
