/*
 * Turns inotify events into a set of changed paths. watchTree() and watchFile() record a root in
 * roots_ and set its watches, which folders_ keeps by watch descriptor. read() matches the waiting
 * events against those entries and puts the ones that count into changed_ through note(). take()
 * hands that set over, empties it and sets the watches of a returned root again, so a caller runs
 * read() before take().
 */
#include <halvio/FolderWatcher.h>

#include <cstdint>
#include <sys/inotify.h>
#include <unistd.h>

namespace sim {
namespace {

namespace fs = std::filesystem;

// A save in place ends in IN_CLOSE_WRITE, one through a renamed temporary file in IN_MOVED_TO; the
// two SELF events tell that the watched folder itself went.
constexpr std::uint32_t kEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE |
                                  IN_MOVED_FROM | IN_DELETE_SELF | IN_MOVE_SELF;

// Editors' own files (swap files, backups) are no saved change, though they stay.
bool editorsOwn(const std::string& name) {
    return name.starts_with(".") || name.ends_with("~") || name.ends_with(".swp");
}

} // namespace

FolderWatcher::FolderWatcher() : fd_(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {}

FolderWatcher::~FolderWatcher() {
    if (fd_ >= 0)
        ::close(fd_);
}

// inotify gives the same descriptor for a folder already watched, so one entry can hold several
// roles at once: part of a tree, a folder of named files, the parent of a root.
int FolderWatcher::watch(const fs::path& folder) {
    const int wd = ::inotify_add_watch(fd_, folder.c_str(), kEvents);
    if (wd >= 0)
        folders_[wd].path = folder;
    return wd;
}

void FolderWatcher::watchSubtree(const fs::path& folder) {
    std::error_code error;
    if (!fs::is_directory(folder, error))
        return;
    // Watched before the walk below, so that a folder made meanwhile sends an event.
    if (int wd = watch(folder); wd >= 0)
        folders_[wd].tree = true;
    for (auto it = fs::recursive_directory_iterator(folder, error);
         it != fs::recursive_directory_iterator(); it.increment(error))
        if (it->is_directory(error))
            if (int wd = watch(it->path()); wd >= 0)
                folders_[wd].tree = true;
}

void FolderWatcher::watchRoot(const fs::path& root) {
    // The parent is watched even when the root is missing: its event is what tells that the root
    // has appeared.
    if (int wd = watch(root.parent_path()); wd >= 0)
        folders_[wd].roots.insert(root.filename().string());
    const Root& watched = roots_[root];
    if (watched.tree) {
        watchSubtree(root);
        return;
    }
    if (int wd = watch(root); wd >= 0)
        folders_[wd].names.insert(watched.names.begin(), watched.names.end());
}

void FolderWatcher::watchTree(const fs::path& root) {
    roots_[root].tree = true;
    watchRoot(root);
}

void FolderWatcher::watchFile(const fs::path& file) {
    roots_[file.parent_path()].names.insert(file.filename().string());
    watchRoot(file.parent_path());
}

// The flag sticks once set: a new file gives IN_CREATE (true), then IN_CLOSE_WRITE (false), and
// stays true, so take() can drop the path if the file is gone by then.
void FolderWatcher::note(const fs::path& path, bool created) {
    auto [entry, added] = changed_.emplace(path, created);
    if (!added)
        entry->second = entry->second || created;
}

void FolderWatcher::read() {
    alignas(inotify_event) char buffer[16384];
    // The descriptor does not block, so the loop ends once no events are left.
    for (ssize_t got; (got = ::read(fd_, buffer, sizeof buffer)) > 0;) {
        for (char* at = buffer; at < buffer + got;) {
            auto* event = reinterpret_cast<inotify_event*>(at);
            at += sizeof(inotify_event) + event->len;
            if (event->mask & IN_IGNORED) {
                folders_.erase(event->wd);
                continue;
            }
            auto found = folders_.find(event->wd);
            if (found == folders_.end())
                continue;
            const Folder folder = found->second;
            if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
                // A root, or the folder a root is in: the root is to be watched again.
                if (roots_.contains(folder.path))
                    note(folder.path, false);
                for (const auto& root : folder.roots)
                    note(folder.path / root, false);
                continue;
            }
            if (event->len == 0)
                continue;
            const std::string name = event->name;
            const fs::path path = folder.path / name;
            const bool made = event->mask & (IN_CREATE | IN_MOVED_TO);
            if (event->mask & IN_ISDIR) {
                // A watch covers one folder and not those below it, so a new one needs its own.
                if (folder.tree && made)
                    watchSubtree(path);
                // Noted as not made, so that take() reports the folder even when it no longer
                // exists.
                if (folder.roots.contains(name) || folder.tree)
                    note(path, false);
                continue;
            }
            if (!editorsOwn(name) && (folder.tree || folder.names.contains(name)))
                note(path, made);
        }
    }
}

std::vector<fs::path> FolderWatcher::take() {
    std::vector<fs::path> paths;
    std::error_code error;
    for (const auto& [path, made] : changed_) {
        // Made and gone again within the changes: an editor's temporary file.
        if (!made || fs::exists(path, error))
            paths.push_back(path);
        // A root that went and is back, with the folder it is in perhaps: what was made before
        // its watch sent no event, but the root's own change calls for a whole round.
        if (roots_.contains(path) && fs::is_directory(path, error))
            watchRoot(path);
    }
    changed_.clear();
    return paths;
}

// A root that exists but is no folder counts as missing too.
std::vector<fs::path> FolderWatcher::missingRoots() const {
    std::vector<fs::path> missing;
    std::error_code error;
    for (const auto& [root, watched] : roots_)
        if (!fs::is_directory(root, error))
            missing.push_back(root);
    return missing;
}

} // namespace sim
