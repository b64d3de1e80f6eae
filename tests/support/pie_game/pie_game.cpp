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
//
// With --tick, every 200 ms one hit point goes and the record's tick count
// grows, so that pinning the hit points can be watched.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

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
  Ready();
  ServeLines(
      ticking ? kTickMs : 0, [](const std::string&) {}, Tick);
  return static_cast<int>(*gold == 0);
}
