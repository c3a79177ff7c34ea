// Program entry of Quillorvane.
#include <cstdio>

int main(int, char**) {
    std::fprintf(stderr, "quillorvane: the emulator is not complete yet\n");
    return 0;
}
