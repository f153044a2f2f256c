#pragma once

#include <Foundation/NSObject.h>

#include <string>

// The user-info key whose string describes the failure to a person.
inline constexpr const char* NSLocalizedDescriptionKey = "NSLocalizedDescription";

// A failure as Foundation reports it: a domain, a code and what the user info tells of it.
class NSError final : public NSObject {
  public:
    static Ref<NSError> errorWithDomainCodeUserInfo(std::string domain, long code, id userInfo) {
        return Ref<NSError>(new NSError(std::move(domain), code, std::move(userInfo)));
    }

    const std::string& domain() const { return domain_; }
    long code() const { return code_; }
    const id& userInfo() const { return userInfo_; }
    // The string under NSLocalizedDescriptionKey in the user info, or a sentence naming the
    // domain and code.
    std::string localizedDescription() const;

  private:
    NSError(std::string domain, long code, id userInfo)
        : domain_(std::move(domain)), code_(code), userInfo_(std::move(userInfo)) {}

    std::string domain_;
    long code_;
    id userInfo_;
};
