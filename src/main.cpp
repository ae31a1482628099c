#include <cstdio>

int main() {
    std::puts("norq shell: the headless start-up is not built yet.");
    return 0;
}
