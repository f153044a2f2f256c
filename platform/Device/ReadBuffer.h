#pragma once

#include <cstddef>
#include <memory>
#include <utility>

namespace platform {

// Storage a file is read into, kept between reads so that reading a file again allocates
// nothing. Aligned to a cache line at every size: the kernel copies a read into it several times
// faster so, and malloc leaves a large block 16 bytes into a page.
class ReadBuffer {
  public:
    static constexpr std::size_t kAlignment = 64;

    ReadBuffer() = default;
    ReadBuffer(ReadBuffer&& other) noexcept
        : bytes_(std::move(other.bytes_)), capacity_(std::exchange(other.capacity_, 0)) {}
    ReadBuffer& operator=(ReadBuffer&& other) noexcept {
        bytes_ = std::move(other.bytes_);
        capacity_ = std::exchange(other.capacity_, 0);
        return *this;
    }

    char* data() { return bytes_.get(); }
    const char* data() const { return bytes_.get(); }
    std::size_t capacity() const { return capacity_; }

    // At least `size` bytes, of which the first `kept` stay as they were.
    void grow(std::size_t size, std::size_t kept);
    // Gives the storage back, as after a read that went past its limit.
    void release();

  private:
    struct Free {
        void operator()(char* bytes) const;
    };
    std::unique_ptr<char[], Free> bytes_;
    std::size_t capacity_ = 0;
};

} // namespace platform
