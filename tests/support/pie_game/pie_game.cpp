// SPDX-License-Identifier: GPL-3.0-or-later
// A tiny game built position independent. Its record of hit points and the
// like lives in its data segment, its gold on the heap. It prints where they
// are as "name=0xHEX" lines, offsets from its load base, then the load base
// itself and "ready"; it exits when it reads "exit" or when its standard input
// closes.
//
//   base     where the executable's first byte lies (absolute)
//   record   the game record (offset)
//   hp       the record's hit points, 100 at the start (offset)
//   ticks    the record's count of ticks (offset)
//   gold     the gold on the heap, GoldValue() (offset)
//   lives    an int32 in the .bss, 7 at the start (offset)
//   mana     an int32 in a block on the heap that g_places.heap points to,
//            500 at the start (offset); the block's value is at +0x40
//   power    an int32 in a 64 MiB mmap block, 32 MiB into which
//            g_places.big points, at +0x40 from there, 3000 at the start
//            (offset)
//   score    an int32 in a block a second thread allocated (in its own
//            malloc arena) that g_places.arena points to, at +0x40, 42000
//            at the start (offset)
//   places   g_places, the .bss pointers to those blocks (offset)
//
// The line "step" takes 1 from lives, mana, power and score.
//
// With --tick, every 200 ms one hit point goes and the record's tick count
// grows, so that pinning the hit points can be watched.
#include <sys/mman.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "tests/support/game_protocol.h"

extern "C" const char __executable_start;

namespace {

using namespace game_protocol;

constexpr int kTickMs = 200;

struct GameRecord {
  int32_t level;
  int32_t hp;
  int32_t maxHp;
  int32_t ticks;
};

// Initialised, so that it lies in the data segment.
GameRecord g_record = {3, 100, 100, 0};

// Computed at run time so that its bytes appear nowhere in the program file.
uint32_t GoldValue() {
  volatile uint32_t seed = 0x2F1D;
  return seed * 0x9E3779B1u;
}

uint64_t Offset(const void* address) {
  return reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(&__executable_start);
}

constexpr size_t kBlockValue = 0x40;
constexpr size_t kBigSize = 64 << 20;
constexpr size_t kBigMiddle = 32 << 20;

// Zero-initialised, so that they lie in the .bss.
int32_t g_lives;
struct Places {
  unsigned char* heap;
  unsigned char* big;
  unsigned char* arena;
} g_places;

int32_t* At(unsigned char* block, size_t offset) {
  return reinterpret_cast<int32_t*>(block + offset);
}

void MakePlaces() {
  g_lives = 7;
  g_places.heap = static_cast<unsigned char*>(std::calloc(1, 256));
  *At(g_places.heap, kBlockValue) = 500;
  void* big = mmap(nullptr, kBigSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  g_places.big = static_cast<unsigned char*>(big) + kBigMiddle;
  *At(g_places.big, kBlockValue) = 3000;
  // glibc gives a second thread an arena of its own.
  std::thread([] {
    g_places.arena = static_cast<unsigned char*>(std::calloc(1, 256));
    *At(g_places.arena, kBlockValue) = 42000;
  }).join();
}

void Step() {
  --g_lives;
  --*At(g_places.heap, kBlockValue);
  --*At(g_places.big, kBlockValue);
  --*At(g_places.arena, kBlockValue);
}

void Tick() {
  g_record.hp = g_record.hp > 0 ? g_record.hp - 1 : g_record.maxHp;
  ++g_record.ticks;
}

}  // namespace

int main(int argc, char** argv) {
  const bool ticking = argc > 1 && std::strcmp(argv[1], "--tick") == 0;
  auto gold = std::make_unique<uint32_t>(GoldValue());

  Offer("base", reinterpret_cast<uintptr_t>(&__executable_start));
  Offer("record", Offset(&g_record));
  Offer("hp", Offset(&g_record.hp));
  Offer("ticks", Offset(&g_record.ticks));
  Offer("gold", Offset(gold.get()));
  MakePlaces();
  Offer("lives", Offset(&g_lives));
  Offer("mana", Offset(At(g_places.heap, kBlockValue)));
  Offer("power", Offset(At(g_places.big, kBlockValue)));
  Offer("score", Offset(At(g_places.arena, kBlockValue)));
  Offer("places", Offset(&g_places));
  Ready();
  ServeLines(
      ticking ? kTickMs : 0,
      [](const std::string& line) {
        if (line == "step") Step();
      },
      Tick);
  return static_cast<int>(*gold == 0);
}
