#include <WindowListener/DismissOverlay.h>
#include <WindowListener/Halvio.h>

#include <Core/BacklightAccess.h>
#include <Core/ProcessState.h>
#include <TouchSurface/Singleton.h>
#include <UIKit/UIAlertView.h>

namespace halvio {
namespace {

// The three steps every way of closing shares. The window and its view stay in the holder
// until the next showing replaces them.
void hideOverlayAndNotice() {
    if (auto window = Singleton::sharedManager()->cw())
        window->setHidden(true);
    windowVisible = false;
    if (noticeAlert)
        noticeAlert->dismissWithClickedButtonIndexAnimated(0, true);
}

} // namespace

void Halvio::hideWindow() {
    hideOverlayAndNotice();
}

void dismissOverlay() {
    hideOverlayAndNotice();
    correctBacklightRange(readBacklightLevel());
}

// The recogniser's state is not looked at: every action it sends closes the overlay again,
// with the same end state.
void Halvio::handleLongPressGesture(UIGestureRecognizer*) {
    dismissOverlay();
    windowVisible = false;
}

void Halvio::dismissTimer(NSTimer*) {
    dismissOverlay();
    windowVisible = false;
}

} // namespace halvio
