#pragma once

#include <CoreGraphics/CGGeometry.h>
#include <Foundation/NSObject.h>

#include <string>

class UIImage final : public NSObject {
  public:
    // Nothing when the file is missing or is no PNG image.
    static Ref<UIImage> imageWithContentsOfFile(const std::string& path);

    CGSize size() const { return size_; }
    const std::string& path() const { return path_; }

    UIImage(std::string path, CGSize size) : path_(std::move(path)), size_(size) {}

  private:
    std::string path_;
    CGSize size_;
};
