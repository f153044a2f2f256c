/*
 * Runs a writer under a lock on the file's path; a null or non-file URL sets the error, if wanted,
 * and the writer is not called.
 */
#include <Foundation/NSFileCoordinator.h>

#include <Device/FileLock.h>
#include <Foundation/NSError.h>
#include <Foundation/NSURL.h>

Ref<NSFileCoordinator> NSFileCoordinator::initWithFilePresenter(id) {
    return std::make_shared<NSFileCoordinator>();
}

void NSFileCoordinator::coordinateWritingItemAtURLOptionsErrorByAccessor(
    const Ref<NSURL>& url, NSFileCoordinatorWritingOptions, Ref<NSError>* outError,
    const std::function<void(const Ref<NSURL>& newURL)>& writer) {
    if (!url || !url->isFileURL()) {
        if (outError)
            *outError = NSError::errorWithDomainCodeUserInfo("NSCocoaErrorDomain", 4, nullptr);
        return;
    }
    // Lives to the end of the function, so it spans the whole writer call.
    platform::FileLock lock(url->path());
    writer(url);
}
