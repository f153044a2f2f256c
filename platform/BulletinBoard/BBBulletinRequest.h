/*
 * Holds a bulletin's texts, dates and default action as shared references. Setters replace a
 * reference without checking it, so null is accepted and clears the field. Getters return a
 * reference to the member itself, which shows later changes and must not outlive the request.
 */
#pragma once

#include <BulletinBoard/BBAction.h>
#include <Foundation/NSDate.h>
#include <Foundation/NSString.h>

// A bulletin for SpringBoard's banners; plain fields, set one by one.
class BBBulletinRequest final : public NSObject {
  public:
    // Allocates the object too; no separate step comes before it.
    static Ref<BBBulletinRequest> init() { return std::make_shared<BBBulletinRequest>(); }

    const Ref<NSString>& title() const { return title_; }
    void setTitle(Ref<NSString> title) { title_ = std::move(title); }
    const Ref<NSString>& message() const { return message_; }
    void setMessage(Ref<NSString> message) { message_ = std::move(message); }
    const Ref<NSDate>& date() const { return date_; }
    void setDate(Ref<NSDate> date) { date_ = std::move(date); }
    const Ref<NSDate>& lastInterruptDate() const { return lastInterruptDate_; }
    void setLastInterruptDate(Ref<NSDate> date) { lastInterruptDate_ = std::move(date); }
    const Ref<NSString>& sectionID() const { return sectionID_; }
    void setSectionID(Ref<NSString> section) { sectionID_ = std::move(section); }
    const Ref<BBAction>& defaultAction() const { return defaultAction_; }
    void setDefaultAction(Ref<BBAction> action) { defaultAction_ = std::move(action); }

  private:
    // Each field is null until it is set.
    Ref<NSString> title_, message_, sectionID_;
    Ref<NSDate> date_, lastInterruptDate_;
    Ref<BBAction> defaultAction_;
};
