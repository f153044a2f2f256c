/*
 * Carries a post's name and object unchanged to its handlers, keeping the object alive until the
 * delayed delivery.
 */
#pragma once

#include <Foundation/NSObject.h>

#include <string>

class NSNotification final : public NSObject {
  public:
    NSNotification(std::string name, id object)
        : name_(std::move(name)), object_(std::move(object)) {}
    const std::string& name() const { return name_; }
    const id& object() const { return object_; }

  private:
    std::string name_;
    id object_;
};
