#include <unistd.h>

#include <cstring>

int main() {
    char buffer[4096];
    while (::read(0, buffer, sizeof buffer) > 0) {
    }
    const char reply[] = R"({"protocol":"tarnwick-assistant/1"})";
    return ::write(1, reply, std::strlen(reply)) < 0 ? 1 : 0;
}
