/* A structure holding itself as a member, so its size never sums. */
struct A { A a; };
