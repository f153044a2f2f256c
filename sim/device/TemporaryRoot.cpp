#include <device/TemporaryRoot.h>

#include <cstdlib>

namespace sim {

TemporaryRoot::TemporaryRoot() : TemporaryRoot(std::filesystem::temp_directory_path()) {}

TemporaryRoot::TemporaryRoot(const std::filesystem::path& parent) {
    SignalCleanup::watch();
    std::string pattern = (parent / "halvio-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        return;
    path_ = pattern;
    cleanup_ = SignalCleanup::removeFolder(path_);
}

// Removed before the registration goes, so that a signal meanwhile still finds it.
TemporaryRoot::~TemporaryRoot() {
    std::error_code error;
    if (!path_.empty())
        std::filesystem::remove_all(path_, error);
}

} // namespace sim
