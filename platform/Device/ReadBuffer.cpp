#include <Device/ReadBuffer.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace platform {

void ReadBuffer::Free::operator()(char* bytes) const {
    ::operator delete[](bytes, std::align_val_t(kAlignment));
}

void ReadBuffer::grow(std::size_t size, std::size_t kept) {
    if (size <= capacity_)
        return;
    std::unique_ptr<char[], Free> larger(
        static_cast<char*>(::operator new[](size, std::align_val_t(kAlignment))));
    if (kept > 0)
        std::memcpy(larger.get(), bytes_.get(), std::min(kept, capacity_));
    bytes_ = std::move(larger);
    capacity_ = size;
}

void ReadBuffer::release() {
    bytes_.reset();
    capacity_ = 0;
}

} // namespace platform
