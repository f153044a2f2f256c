#pragma once

#include <Foundation/NSObject.h>

#include <string>

// A failure as Foundation reports it: a domain and a code.
class NSError final : public NSObject {
  public:
    NSError(std::string domain, long code) : domain_(std::move(domain)), code_(code) {}
    static Ref<NSError> errorWithDomainCodeUserInfo(std::string domain, long code, id) {
        return std::make_shared<NSError>(std::move(domain), code);
    }

    const std::string& domain() const { return domain_; }
    long code() const { return code_; }

  private:
    std::string domain_;
    long code_;
};
