// The smallest engine: reads its request and answers at once. `dashboard` names the saved
// pages of its workspace; every other action gets the status reply.
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

std::string quoted(const char* text) {
    std::string out = "\"";
    for (const char* c = text; *c; ++c) {
        if (*c == '"' || *c == '\\')
            out += '\\';
        out += *c;
    }
    return out + '"';
}

} // namespace

int main(int argc, char** argv) {
    char buffer[4096];
    while (::read(0, buffer, sizeof buffer) > 0) {
    }
    const char* home = std::getenv("TARNWICK_HOME");
    std::string reply = R"({"protocol":"tarnwick-assistant/1"})";
    if (argc > 3 && std::strcmp(argv[3], "dashboard") == 0 && home)
        reply = R"({"server":"stopped","files":)" +
                quoted((std::string(home) + "/dashboard/index.html").c_str()) + "}";
    return ::write(1, reply.data(), reply.size()) < 0 ? 1 : 0;
}
