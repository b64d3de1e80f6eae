/* A structure with UTF-8 names: one long and an eight-char array. */
struct 主人公 { long 体力; char 名前[8]; };
