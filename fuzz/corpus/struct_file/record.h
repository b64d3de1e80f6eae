// Brightfen's record
struct Record {
    word  level;
    word  pad;
    long  hp;
    long  mp;
    // One declaration line may give several members of the same type.
    long  maxHp, maxMp;
    long  power;
    long  defence;
    long  x, y;
    long  experience;
};
struct Party { Record members[4]; DWORD gold; };
