#include <halvio/StandardOutput.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>
#include <unistd.h>

namespace sim {

StandardOutput::StandardOutput() : output_(STDOUT_FILENO), previous_(std::cout.rdbuf(&output_)) {}

StandardOutput::~StandardOutput() {
    output_.writeOut();
    std::cout.rdbuf(previous_);
}

int StandardOutput::close(int status) {
    std::cout.flush();
    std::string failure = output_.writeOut() ? "" : output_.failure();
    // A file system may report a failed write only at the close. A descriptor that was never
    // open had nothing written to it.
    if (failure.empty() && ::close(STDOUT_FILENO) != 0 && errno != EBADF && errno != EINTR)
        failure = std::strerror(errno);
    if (failure.empty())
        return status;
    std::cerr << "halvio: cannot write standard output: " << failure << "\n";
    return status == 0 ? 2 : status;
}

} // namespace sim
