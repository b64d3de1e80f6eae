// SPDX-License-Identifier: GPL-3.0-or-later
// A native stand-in for a 64-bit Windows game under Wine. Its memory is laid
// out as Wine lays out such a process:
//
//   reserved   0x00010000, 1 MiB of no-access address space ("---p")
//   heap       0x50000000, a 1 MiB reservation whose first 64 KiB are
//              committed (read-write), as a Windows heap grows
//   virtual    0x60000000, a 2 MiB reservation with 128 KiB committed in its
//              middle, as VirtualAlloc reserves and then commits
//   image      0x140000000, the file game.exe mapped as Windows maps an
//              image: headers (read-only), code (read-execute), read-only
//              data, then its data (read-write, private), followed by a
//              reservation up to its section alignment
//
// The game's values:
//
//   gold       an int32 in the image's data, 5000 at the start
//   player     a heap block; the image's data holds a pointer to it at
//              image + 0x3088 (the static pointer)
//   stats      a block of the committed virtual memory; player + 0x1A8
//              points to it
//   hp         an int32 at stats + 0x5C4, 1000 at the start
//
// --shift N moves the heap and the virtual memory N times 16 MiB up, as a
// new start of a game finds its heap elsewhere.
//
// For the benchmarks, --spread MIB COUNT adds MIB MiB in COUNT read-write
// mappings, the first half from 0x70000000 on (below 4 GiB), the second from
// 0x200000000 on, each followed by a reserved page so that no two merge
// ("spreadlow", "spreadhigh"); --big MIB one read-write mapping of MIB MiB
// at 0x300000000 ("big"). Both hold the pattern byte(i) = i * 7 + 3 and the
// 32-bit value 0x1BADB002 at 0x100 of every mapping (of every MiB of big).
//
// It prints where each is as "name=0xHEX" lines and "ready". The line "step"
// takes 1 from hp and 3 from gold; "exit" or the end of its standard input
// ends it. The image file lives in a folder of its own under /tmp that a
// small shell removes once the game has ended, however it ends.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

namespace {

constexpr size_t kPage = 4096;
constexpr size_t kKiB = 1024;
constexpr size_t kMiB = 1024 * kKiB;
constexpr uintptr_t kLowReservation = 0x00010000;
// Above the first GiB after the program, where the kernel may start its heap.
constexpr uintptr_t kHeap = 0x50000000;
constexpr uintptr_t kVirtual = 0x60000000;
constexpr uintptr_t kImage = 0x140000000;
constexpr size_t kImagePages = 4;              // headers, code, read-only data, data
constexpr size_t kImageAlignment = 64 * kKiB;  // the rest of it stays reserved
constexpr size_t kDataOffset = 3 * kPage;
constexpr size_t kStaticPointerOffset = kDataOffset + 0x88;
constexpr size_t kGoldOffset = kDataOffset + 0x100;
constexpr size_t kPlayerOffset = 0x2400;   // in the heap
constexpr size_t kStatsOffset = 1 * kMiB;  // in the virtual memory, past its first MiB
constexpr size_t kPlayerStatsOffset = 0x1A8;
constexpr size_t kHpOffset = 0x5C4;
constexpr uintptr_t kSpreadLow = 0x70000000;
constexpr uintptr_t kSpreadHigh = 0x200000000;
constexpr uintptr_t kBig = 0x300000000;
constexpr uint32_t kPlanted = 0x1BADB002;

[[noreturn]] void Fail(const char* what) {
  std::perror(what);
  std::exit(2);
}

unsigned char* Reserve(uintptr_t address, size_t length) {
  void* mapped = mmap(reinterpret_cast<void*>(address), length, PROT_NONE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED_NOREPLACE, -1, 0);
  if (mapped != reinterpret_cast<void*>(address)) Fail("mmap reservation");
  return static_cast<unsigned char*>(mapped);
}

void Commit(unsigned char* address, size_t length) {
  if (mprotect(address, length, PROT_READ | PROT_WRITE) != 0) Fail("mprotect commit");
}

// Maps the image file's pages into a reservation of the image's alignment.
unsigned char* MapImage(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) Fail("open image");
  unsigned char headers[kPage] = {'M', 'Z'};
  if (write(fd, headers, sizeof headers) != static_cast<ssize_t>(sizeof headers) ||
      ftruncate(fd, kImagePages * kPage) != 0) {
    Fail("write image");
  }
  unsigned char* image = Reserve(kImage, kImageAlignment);
  const int protections[kImagePages] = {PROT_READ, PROT_READ | PROT_EXEC, PROT_READ,
                                        PROT_READ | PROT_WRITE};
  for (size_t page = 0; page < kImagePages; ++page) {
    if (mmap(image + page * kPage, kPage, protections[page], MAP_PRIVATE | MAP_FIXED, fd,
             static_cast<off_t>(page * kPage)) != image + page * kPage) {
      Fail("mmap image");
    }
  }
  close(fd);
  return image;
}

template <typename T>
void Put(unsigned char* at, T value) {
  std::memcpy(at, &value, sizeof value);
}

template <typename T>
void Add(unsigned char* at, T amount) {
  T value;
  std::memcpy(&value, at, sizeof value);
  Put(at, static_cast<T>(value + amount));
}

// Starts a shell that waits until this process has ended (its end of a pipe
// closes with it) and then removes folder.
void RemoveWhenEnded(const char* folder) {
  int fds[2];
  if (pipe(fds) != 0) Fail("pipe");
  const pid_t pid = fork();
  if (pid < 0) Fail("fork");
  if (pid == 0) {
    dup2(fds[0], STDIN_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    for (int fd = STDERR_FILENO + 1; fd < 1024; ++fd) close(fd);
    execl("/bin/sh", "sh", "-c", "cat; rm -rf \"$0\"", folder, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[0]);
  fcntl(fds[1], F_SETFD, FD_CLOEXEC);
}

// count mappings of length bytes from address on, a reserved page after each.
void MapSpread(uintptr_t address, size_t count, size_t length) {
  for (size_t i = 0; i < count; ++i, address += length + kPage) {
    unsigned char* piece = Reserve(address, length + kPage);
    Commit(piece, length);
    for (size_t b = 0; b < length; ++b) piece[b] = static_cast<unsigned char>(b * 7 + 3);
    Put(piece + 0x100, kPlanted);
  }
}

void Offer(const char* name, const void* address) {
  std::printf("%s=0x%lX\n", name, static_cast<unsigned long>(reinterpret_cast<uintptr_t>(address)));
}

}  // namespace

int main(int argc, char** argv) {
  if (static_cast<size_t>(sysconf(_SC_PAGESIZE)) != kPage) Fail("page size");
  char folder[] = "/tmp/wine_game-XXXXXX";
  if (!mkdtemp(folder)) Fail("mkdtemp");
  RemoveWhenEnded(folder);
  const std::string imagePath = std::string(folder) + "/game.exe";

  size_t shift = 0;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == "--shift") shift = std::stoul(argv[i + 1]) * 16 * kMiB;
  }
  Reserve(kLowReservation, 1 * kMiB);
  unsigned char* heap = Reserve(kHeap + shift, 1 * kMiB);
  Commit(heap, 64 * kKiB);
  unsigned char* virtualMemory = Reserve(kVirtual + shift, 2 * kMiB);
  Commit(virtualMemory + kStatsOffset, 128 * kKiB);
  unsigned char* image = MapImage(imagePath);

  for (int i = 1; i + 1 < argc; ++i) {
    const std::string option = argv[i];
    const size_t mib = std::stoul(argv[++i]);
    if (option == "--spread" && i + 1 < argc) {
      const size_t count = std::stoul(argv[++i]);
      const size_t length = (mib * kMiB / count + kPage - 1) / kPage * kPage;
      MapSpread(kSpreadLow, count / 2, length);
      MapSpread(kSpreadHigh, count - count / 2, length);
      Offer("spreadlow", reinterpret_cast<void*>(kSpreadLow));
      Offer("spreadhigh", reinterpret_cast<void*>(kSpreadHigh));
    } else if (option == "--shift") {
      continue;
    } else if (option == "--big") {
      MapSpread(kBig, 1, mib * kMiB);
      for (size_t at = 0x100; at < mib * kMiB; at += kMiB) {
        Put(reinterpret_cast<unsigned char*>(kBig) + at, kPlanted);
      }
      Offer("big", reinterpret_cast<void*>(kBig));
    }
  }
  unsigned char* player = heap + kPlayerOffset;
  unsigned char* stats = virtualMemory + kStatsOffset;
  Put(image + kStaticPointerOffset, player);
  Put(image + kGoldOffset, int32_t{5000});
  Put(player + kPlayerStatsOffset, stats);
  Put(stats + kHpOffset, int32_t{1000});

  Offer("reserved", reinterpret_cast<void*>(kLowReservation));
  Offer("heap", heap);
  Offer("virtual", virtualMemory);
  Offer("image", image);
  Offer("staticpointer", image + kStaticPointerOffset);
  Offer("gold", image + kGoldOffset);
  Offer("player", player);
  Offer("stats", stats);
  Offer("hp", stats + kHpOffset);
  std::printf("ready\n");
  std::fflush(stdout);

  std::string line;
  while (std::getline(std::cin, line)) {
    if (line == "exit") break;
    if (line == "step") {
      Add(stats + kHpOffset, int32_t{-1});
      Add(image + kGoldOffset, int32_t{-3});
    }
  }
  return 0;
}
