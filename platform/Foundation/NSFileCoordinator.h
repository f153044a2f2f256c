#pragma once

#include <Foundation/NSObject.h>

#include <functional>

class NSError;
class NSURL;

enum NSFileCoordinatorWritingOptions : unsigned long {
    NSFileCoordinatorWritingForDeleting = 1 << 0,
    NSFileCoordinatorWritingForMoving = 1 << 1,
    NSFileCoordinatorWritingForMerging = 1 << 2,
    NSFileCoordinatorWritingForReplacing = 1 << 3,
};

// Coordinates a process's access to a file with the other processes of the device that write
// it: the preferences system's writes of a domain's file take the same turn, so a whole-file
// rewrite made inside the writer does not lose a change they make meanwhile.
class NSFileCoordinator final : public NSObject {
  public:
    static Ref<NSFileCoordinator> initWithFilePresenter(id filePresenter);

    // Runs the writer with the file's URL once this process holds the file's turn, and gives
    // the turn back when it returns. A turn not had within a short bound (a writer stalled
    // while holding it) is given up on: the writer runs all the same, as an uncoordinated
    // write would.
    void coordinateWritingItemAtURLOptionsErrorByAccessor(
        const Ref<NSURL>& url, NSFileCoordinatorWritingOptions options, Ref<NSError>* outError,
        const std::function<void(const Ref<NSURL>& newURL)>& writer);
};
