#pragma once

#include <Foundation/NSObject.h>

#include <string>

// A user-defaults object on a suite: the current user's domain of that name.
class NSUserDefaults final : public NSObject {
  public:
    explicit NSUserDefaults(std::string suiteName) : suite_(std::move(suiteName)) {}
    static Ref<NSUserDefaults> initWithSuiteName(std::string suiteName) {
        return std::make_shared<NSUserDefaults>(std::move(suiteName));
    }

    id objectForKey(std::string_view key) const;
    // The stored value's truth; false when the key is absent.
    bool boolForKey(std::string_view key) const;
    void setObjectForKey(id value, std::string_view key);
    void setBoolForKey(bool value, std::string_view key);
    void removeObjectForKey(std::string_view key) { setObjectForKey(nullptr, key); }
    bool synchronize();

    const std::string& suiteName() const { return suite_; }

  private:
    std::string suite_;
};
