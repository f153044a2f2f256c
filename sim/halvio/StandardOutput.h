#pragma once

#include <runner/DescriptorOutput.h>

#include <streambuf>

namespace sim {

// Standard output as halvio writes it, through std::cout: every line goes out as it ends, and the
// first write that fails is kept with its reason, so that a command whose output was lost (a full
// disk, /dev/full) ends saying so rather than with success.
class StandardOutput final {
  public:
    // Puts itself under std::cout until it goes.
    StandardOutput();
    ~StandardOutput();
    StandardOutput(const StandardOutput&) = delete;
    StandardOutput& operator=(const StandardOutput&) = delete;

    // The exit code of a command that ends with the status: what is left written out and
    // standard output closed, or, when a write failed, the reason told on standard error and a
    // status that is not 0.
    int close(int status);

  private:
    DescriptorOutput output_;
    std::streambuf* previous_;
};

} // namespace sim
