#pragma once

#include <Foundation/NSObject.h>

#include <optional>
#include <string>

class NSData final : public NSObject {
  public:
    explicit NSData(std::string bytes) : bytes_(std::move(bytes)) {}
    // The file's bytes, or nothing when it cannot be read (a device path, mapped under the root).
    static Ref<NSData> dataWithContentsOfFile(std::string_view path);

    const std::string& bytes() const { return bytes_; }
    std::size_t length() const { return bytes_.size(); }

    bool isEqual(const NSObject& other) const override;

  private:
    std::string bytes_;
};
