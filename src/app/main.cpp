#include <cstdio>

int main() {
    std::fputs("Project Quorvane: the window is not built yet\n", stderr);
    return 1;
}
