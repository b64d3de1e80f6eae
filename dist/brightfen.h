// Brightfen のゲームの記録 (Brightfen's game record), 40 バイト。
// Tavrel のメモリエディタで「ﾌｧｲﾙ」→「構造体定義ファイルを開く」で開き、
// 構造体ツールバーで Record を選んで、level の位置(HP の 4 バイト前)を
// 「ｱﾄﾞﾚｽ」→「構造体編集位置をセット」にします。
// 書き方は Read Me.txt の「構造体定義ファイル」を見てください。

struct Record {
    word  level;        // レベル (0 から 65535)
    word  pad;          // 使われていない 2 バイト
    long  hp;           // HP
    long  mp;           // MP
    long  maxHp;        // HP の最大値
    long  maxMp;        // MP の最大値
    long  power;        // 力
    long  defence;      // 守り
    long  x, y;         // 座標
    long  experience;   // 経験値 (100 でレベルが上がる)
};

/* 配列と入れ子の例 (Brightfen にはありません):
struct Party {
    Record members[4];
    DWORD  gold;
    char   name[16];
};
*/
