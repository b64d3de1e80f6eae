// SPDX-License-Identifier: GPL-3.0-or-later
// A tiny game whose state is a chain of heap objects: a global points to the
// world, the world (at 0x18) to the player, the player (at 0x30) to its
// stats, which hold the hit points at 0x24. Around them lie a few thousand
// decoy objects that point at each other, at the real objects and from a
// global table, so that a pointer scan finds many chains, most of which do
// not hold after a restart. The sizes of all allocations come from a seed
// that differs on every start (or --seed N), so the heap addresses differ
// too. It prints, as "name=0xHEX" lines, then "ready":
//
//   world    the address of the global that points to the world
//   hp       the address of the hit points, 100 at the start
//   ticks    the address of the count of ticks
//   seed     the seed of this start
//
// With --tick, every 100 ms one hit point goes and the tick count grows.
// With --bulk N (for benchmarks) it also maps N MiB at 0x40000000, one
// mapping, or with --scattered pieces of 64 KiB with a gap after each, and
// fills them with random words of which one in eight points to a random
// place in them; the decoy table then points there too. It then also prints
//
//   bulk     where the bulk starts
//   probe    an address in the middle of the bulk
//
// It exits when it reads "exit" or when its standard input closes.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "tests/support/game_protocol.h"

namespace {

using namespace game_protocol;

constexpr int kTickMs = 100;
constexpr int kDecoys = 3000;
constexpr int kDecoyTable = 64;

struct Stats {
  int32_t level;
  int32_t padding[8];
  int32_t hp;  // at 0x24
  int32_t maxHp;
  int32_t ticks;
};
static_assert(offsetof(Stats, hp) == 0x24);

struct Player {
  char name[0x30];
  Stats* stats;  // at 0x30
};
static_assert(offsetof(Player, stats) == 0x30);

struct World {
  uint64_t round;
  uint64_t flags[2];
  Player* player;  // at 0x18
};
static_assert(offsetof(World, player) == 0x18);

World* g_world = nullptr;
void* g_decoyTable[kDecoyTable];

std::mt19937 g_random;
std::vector<void*> g_padding;

uint32_t Below(uint32_t n) {
  return static_cast<uint32_t>(g_random() % n);
}

// An allocation of a seeded size in front of each real object moves it.
template <typename T>
T* AllocateAfterPadding() {
  g_padding.push_back(std::malloc(16 + 16 * Below(64)));
  return static_cast<T*>(std::calloc(1, sizeof(T)));
}

// Decoys of seeded sizes, each holding pointers to other decoys and now and
// then to the real objects, at aligned places.
void MakeDecoys(std::vector<void*>& reals) {
  std::vector<uint8_t*> decoys;
  std::vector<size_t> sizes;
  for (int i = 0; i < kDecoys; ++i) {
    sizes.push_back(32 + 8 * Below(60));
    decoys.push_back(static_cast<uint8_t*>(std::calloc(1, sizes.back())));
  }
  for (int i = 0; i < kDecoys; ++i) {
    for (size_t at = 0; at + sizeof(void*) <= sizes[i]; at += sizeof(void*)) {
      if (Below(4) != 0) continue;
      void* to = Below(50) == 0 ? reals[Below(static_cast<uint32_t>(reals.size()))]
                                : decoys[Below(kDecoys)] + 8 * Below(8);
      std::memcpy(decoys[i] + at, &to, sizeof to);
    }
  }
  for (void*& entry : g_decoyTable) entry = decoys[Below(kDecoys)];
}

constexpr uintptr_t kBulkAddress = 0x40000000;
constexpr size_t kScatteredPiece = 64 * 1024;

uint64_t Random64() {
  return uint64_t{g_random()} << 32 | g_random();
}

// The bulk's pieces, each mapped where asked or the program ends.
std::vector<uint64_t*> MapBulk(size_t bytes, bool scattered) {
  const size_t piece = scattered ? kScatteredPiece : bytes;
  std::vector<uint64_t*> pieces;
  for (size_t i = 0; i * piece < bytes; ++i) {
    void* at = reinterpret_cast<void*>(kBulkAddress + (scattered ? 2 * i * piece : 0));
    void* mapped = mmap(at, piece, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    if (mapped != at) {
      std::perror("mmap");
      std::exit(2);
    }
    pieces.push_back(static_cast<uint64_t*>(mapped));
  }
  return pieces;
}

void FillBulk(const std::vector<uint64_t*>& pieces, size_t pieceWords) {
  const auto randomPlace = [&] {
    return reinterpret_cast<uintptr_t>(pieces[Below(static_cast<uint32_t>(pieces.size()))] +
                                       Below(static_cast<uint32_t>(pieceWords)));
  };
  for (uint64_t* words : pieces) {
    for (size_t i = 0; i < pieceWords; ++i) {
      words[i] = Below(8) == 0 ? randomPlace() : Random64() >> Below(64);
    }
  }
  for (void*& entry : g_decoyTable) entry = reinterpret_cast<void*>(randomPlace());
}

void Tick() {
  Stats& stats = *g_world->player->stats;
  stats.hp = stats.hp > 0 ? stats.hp - 1 : stats.maxHp;
  ++stats.ticks;
}

}  // namespace

int main(int argc, char** argv) {
  bool ticking = false;
  bool scattered = false;
  size_t bulkMiB = 0;
  uint32_t seed =
      static_cast<uint32_t>(getpid()) * 2654435761u ^ static_cast<uint32_t>(time(nullptr));
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--tick") == 0) ticking = true;
    if (std::strcmp(argv[i], "--scattered") == 0) scattered = true;
    if (std::strcmp(argv[i], "--bulk") == 0 && i + 1 < argc)
      bulkMiB = std::strtoul(argv[++i], nullptr, 0);
    if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc)
      seed = std::strtoul(argv[++i], nullptr, 0);
  }
  g_random.seed(seed);

  World* world = AllocateAfterPadding<World>();
  Player* player = AllocateAfterPadding<Player>();
  Stats* stats = AllocateAfterPadding<Stats>();
  stats->level = 1;
  stats->hp = stats->maxHp = 100;
  player->stats = stats;
  std::strcpy(player->name, "hero");
  world->player = player;
  std::vector<void*> reals{world, player, stats};
  MakeDecoys(reals);
  g_world = world;
  if (bulkMiB > 0) {
    const std::vector<uint64_t*> pieces = MapBulk(bulkMiB << 20, scattered);
    const size_t pieceBytes = (bulkMiB << 20) / pieces.size();
    FillBulk(pieces, pieceBytes / sizeof(uint64_t));
    Offer("bulk", kBulkAddress);
    Offer("probe", reinterpret_cast<uintptr_t>(pieces[pieces.size() / 2]) + pieceBytes / 2);
  }

  Offer("world", reinterpret_cast<uintptr_t>(&g_world));
  Offer("hp", reinterpret_cast<uintptr_t>(&stats->hp));
  Offer("ticks", reinterpret_cast<uintptr_t>(&stats->ticks));
  Offer("seed", seed);
  Ready();
  ServeLines(
      ticking ? kTickMs : 0, [](const std::string&) {}, Tick);
  return 0;
}
