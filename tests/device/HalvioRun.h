#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// halvio run as a person runs it, on a script and a device root of the test's own, with the test
// tweak put into the device before boot. The standard output and error are kept apart.
class HalvioRun final {
  public:
    // The script's lines come after the test tweak is put in place and the device booted. The
    // options are halvio's, before run; the run's own come after it.
    HalvioRun(const std::string& linesAfterBoot, const std::vector<std::string>& options = {},
              const std::vector<std::string>& runOptions = {});
    ~HalvioRun();
    HalvioRun(const HalvioRun&) = delete;
    HalvioRun& operator=(const HalvioRun&) = delete;

    // Reads what halvio prints until its standard error has a whole line that starts with the
    // text: the rest of that line, or nothing when halvio ended first.
    std::optional<std::string> waitForErrorLine(const std::string& start);
    void kill();
    // Reads to the end and waits for halvio: its exit code, or 128 and the signal that ended it.
    int finish();

    const std::string& out() const { return out_; }
    const std::string& err() const { return err_; }
    // The device's log as the run left it.
    std::string deviceLog() const;

  private:
    bool readSome();

    std::filesystem::path folder_;
    pid_t pid_ = -1;
    int outPipe_ = -1;
    int errPipe_ = -1;
    std::string out_;
    std::string err_;
};

// Whether the process has ended, waiting a while for it: gone, or a zombie no one has reaped.
bool processEnds(pid_t pid);
