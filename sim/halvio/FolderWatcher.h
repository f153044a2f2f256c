#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace sim {

// Folders watched for saved changes with inotify: trees (a folder with every folder in it, now
// and later) and folders of a few named files. Each folder given is a root, watched from its
// parent too, so that a root removed and made again (a branch switch does that, with the folder
// it is in at times) counts as changed and is watched again. A save through a temporary file
// (sed -i, many editors) counts as the file it replaced, not the temporary one.
class FolderWatcher final {
  public:
    FolderWatcher();
    ~FolderWatcher();
    FolderWatcher(const FolderWatcher&) = delete;
    FolderWatcher& operator=(const FolderWatcher&) = delete;

    bool ready() const { return fd_ >= 0; }
    // Readable when events have come in.
    int fd() const { return fd_; }

    void watchTree(const std::filesystem::path& root);
    // In a folder of scripts only the files named count.
    void watchFile(const std::filesystem::path& file);

    // Reads the events that have come in; a folder made in a watched tree is watched from now.
    void read();
    // The paths changed since the last take, each once, without the temporary files that came
    // and went among them; empty when nothing that counts changed. A root among them that is
    // there is watched again.
    std::vector<std::filesystem::path> take();
    // The roots that are not there now.
    std::vector<std::filesystem::path> missingRoots() const;

  private:
    struct Folder {
        std::filesystem::path path;
        bool tree = false;
        std::set<std::string> names; // for a folder of named files
        std::set<std::string> roots; // the roots in it, watched from here
    };
    struct Root {
        bool tree = false;
        std::set<std::string> names;
    };

    int watch(const std::filesystem::path& folder);
    void watchSubtree(const std::filesystem::path& folder);
    void watchRoot(const std::filesystem::path& root);
    void note(const std::filesystem::path& path, bool created);

    int fd_;
    std::map<int, Folder> folders_;
    std::map<std::filesystem::path, Root> roots_;
    std::map<std::filesystem::path, bool> changed_; // path: made since the last take
};

} // namespace sim
