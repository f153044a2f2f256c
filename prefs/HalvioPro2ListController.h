#pragma once

#include <Foundation/NSNotification.h>
#include <Preferences/PSListController.h>
#include <UIKit/UIActionSheetDelegate.h>

class UIGestureRecognizer;

// The extension's pane in Settings: rows from the specifier list "HalvioPro2", redrawn when
// the switch turns the extension on or off; before iOS 11 a heart button in the navigation bar
// for the post and share actions, and a button row to follow the author.
class HalvioPro2ListController final : public PSListController, public UIActionSheetDelegate {
  public:
    ~HalvioPro2ListController() override;

    void initInstance() override;
    Ref<NSArray> specifiers() override;
    void reloadPrefs(const Ref<NSNotification>& notification);

    void openTwitter(PSSpecifier* specifier);
    void actionSheetClickedButtonAtIndex(UIActionSheet* sheet, long index) override;
    void tweetMe();
    void longPress(UIGestureRecognizer* recognizer);

  private:
    Ref<HalvioPro2ListController> self();
    void makeHeartButton();

    id reloadObserver_; // the local "reloadPrefs" registration
};
