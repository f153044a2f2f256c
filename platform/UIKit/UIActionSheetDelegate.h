/*
 * Receives the index of the button chosen on an action sheet.
 */
#pragma once

class UIActionSheet;

class UIActionSheetDelegate {
  public:
    virtual ~UIActionSheetDelegate() = default;
    virtual void actionSheetClickedButtonAtIndex(UIActionSheet* sheet, long index) = 0;
};
