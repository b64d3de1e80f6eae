/* A structure whose names are CP932 bytes, holding one long member. */
struct ålŒö { long ‘Ì—Í; };
