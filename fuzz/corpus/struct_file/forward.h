struct A { B b[0x10]; char name[16]; };
/* forward */ struct B { struct C c; double d; };
struct C { float f; SHORT s; BYTE b; };
