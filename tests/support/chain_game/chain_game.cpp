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
// With --tick, every 100 ms one hit point goes and the tick count grows. It
// exits when it reads "exit" or when its standard input closes.
#include <poll.h>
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

namespace {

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

void Offer(const char* name, uint64_t value) {
  std::printf("%s=0x%llX\n", name, static_cast<unsigned long long>(value));
}

void Tick() {
  Stats& stats = *g_world->player->stats;
  stats.hp = stats.hp > 0 ? stats.hp - 1 : stats.maxHp;
  ++stats.ticks;
}

// Whether a line came in within timeoutMs; false also when input has ended.
bool ReadLine(std::string& line, int timeoutMs, bool& ended) {
  pollfd input{STDIN_FILENO, POLLIN, 0};
  if (poll(&input, 1, timeoutMs) <= 0) return false;
  line.clear();
  for (char c;;) {
    ssize_t got = read(STDIN_FILENO, &c, 1);
    if (got <= 0) {
      ended = true;
      return false;
    }
    if (c == '\n') return true;
    line += c;
  }
}

}  // namespace

int main(int argc, char** argv) {
  bool ticking = false;
  uint32_t seed =
      static_cast<uint32_t>(getpid()) * 2654435761u ^ static_cast<uint32_t>(time(nullptr));
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--tick") == 0) ticking = true;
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

  Offer("world", reinterpret_cast<uintptr_t>(&g_world));
  Offer("hp", reinterpret_cast<uintptr_t>(&stats->hp));
  Offer("ticks", reinterpret_cast<uintptr_t>(&stats->ticks));
  Offer("seed", seed);
  std::printf("ready\n");
  std::fflush(stdout);

  std::string line;
  bool ended = false;
  while (!ended) {
    if (ReadLine(line, ticking ? kTickMs : -1, ended)) {
      if (line == "exit") break;
    } else if (ticking && !ended) {
      Tick();
    }
  }
  return 0;
}
