#pragma once

#include <Foundation/NSObject.h>

#include <string>

// An absolute URL: a scheme, a colon and the rest, with only characters that may stand in a URL
// unescaped and every percent sign starting an escape of two hexadecimal digits.
class NSURL final : public NSObject {
  public:
    // Nothing for a string that does not form such a URL: no scheme, a space, a character
    // outside the URL alphabet, or a broken escape.
    static Ref<NSURL> URLWithString(const std::string& text);
    // A "file://" URL for an absolute device path, its characters escaped as a URL needs.
    static Ref<NSURL> fileURLWithPath(const std::string& path);

    const std::string& absoluteString() const { return text_; }
    std::string scheme() const { return text_.substr(0, text_.find(':')); }
    bool isFileURL() const { return text_.starts_with("file://"); }
    // A file URL's path, unescaped; empty for any other URL.
    std::string path() const;

    bool isEqual(const NSObject& other) const override;

    explicit NSURL(std::string text) : text_(std::move(text)) {}

  private:
    std::string text_;
};
