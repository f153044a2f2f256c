#include "HostProtocol.h"
#include "SettingsRole.h"
#include "SpringBoardRole.h"

#include <iostream>
#include <string>

// A simulated process of the device, driven by halvio over its standard input and output.
int main(int argc, char** argv) {
    const std::string role = argc == 2 ? argv[1] : "";
    if (role != "springboard" && role != "settings") {
        std::cerr << "usage: halvio-host springboard|settings\n";
        return 2;
    }
    std::ios::sync_with_stdio(false);
    sim::HostProtocol protocol;
    if (role == "springboard")
        sim::addSpringBoardRequests(protocol);
    else
        sim::addSettingsRequests(protocol);
    return protocol.serve();
}
