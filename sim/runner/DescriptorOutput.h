#pragma once

#include <streambuf>
#include <string>

namespace sim {

// Text written to an open descriptor: each line goes out as it ends (or at a flush), every
// write checked, and the first that fails kept with the reason the system gave. The C library's
// buffer drops the reason with the bytes, so a lost write could only be told as "a write failed".
class DescriptorOutput final : public std::streambuf {
  public:
    explicit DescriptorOutput(int descriptor) : descriptor_(descriptor) {}

    // Writes out what is held; false once a write has failed.
    bool writeOut();
    // Why a write failed; empty while every byte went out.
    const std::string& failure() const { return failure_; }

  private:
    int overflow(int c) override;
    std::streamsize xsputn(const char* text, std::streamsize size) override;
    int sync() override;

    int descriptor_;
    std::string pending_;
    std::string failure_;
};

} // namespace sim
