#include "CommandLine.h"
#include "Output.h"
#include "Quit.h"
#include "Status.h"
#include "Watch.h"

namespace {

int run(const tarnwick::Command& command) {
    using Kind = tarnwick::Command::Kind;
    switch (command.kind) {
    case Kind::version:
        tarnwick::emit(
            {{"state", std::string("version")}, {"version", std::string(APPWARDEN_VERSION)}});
        return 0;
    case Kind::watch:
        tarnwick::watch();
    case Kind::quit:
        return tarnwick::quit(command);
    case Kind::status:
    case Kind::open:
        return tarnwick::statusOrOpen(command);
    case Kind::invalid:
        break;
    }
    tarnwick::emit({{"state", std::string("invalid_argument")}});
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    return run(tarnwick::parseCommandLine(std::vector<std::string>(argv, argv + argc)));
}
