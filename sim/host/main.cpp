#include "HostProtocol.h"
#include "SpringBoardRole.h"

#include <iostream>
#include <string>

// A simulated process of the device, driven by halvio over its standard input and output.
int main(int argc, char** argv) {
    if (argc != 2 || std::string(argv[1]) != "springboard") {
        std::cerr << "usage: halvio-host springboard\n";
        return 2;
    }
    std::ios::sync_with_stdio(false);
    sim::HostProtocol protocol;
    sim::addSpringBoardRequests(protocol);
    return protocol.serve();
}
