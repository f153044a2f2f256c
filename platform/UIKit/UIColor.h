/*
 * Represents a colour by its name alone. Each factory call makes a new object, so equal colours
 * have equal names but not equal pointers.
 */
#pragma once

#include <Foundation/NSObject.h>

#include <string>

class UIColor final : public NSObject {
  public:
    explicit UIColor(std::string name) : name_(std::move(name)) {}
    static Ref<UIColor> yellowColor() { return std::make_shared<UIColor>("yellow"); }
    static Ref<UIColor> blueColor() { return std::make_shared<UIColor>("blue"); }
    static Ref<UIColor> clearColor() { return std::make_shared<UIColor>("clear"); }

    const std::string& name() const { return name_; }

  private:
    std::string name_;
};
