/*
 * Grows one buffer from a single byte to 5 MiB, checking at each step that the address is aligned
 * and that the bytes written earlier are still there, then tries a smaller request, a move and a
 * release.
 */
#include <Device/ReadBuffer.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

bool aligned(const char* bytes) {
    return reinterpret_cast<std::uintptr_t>(bytes) % platform::ReadBuffer::kAlignment == 0;
}

// Small and large alike, where malloc would put a large block 16 bytes into a page.
TEST(ReadBufferTest, IsAlignedAtEverySizeAndKeepsWhatItHeldAsItGrows) {
    platform::ReadBuffer buffer;
    EXPECT_EQ(buffer.capacity(), 0u);
    std::size_t kept = 0;
    for (std::size_t size : {1u, 100u, 4096u, 200u << 10, 5u << 20}) {
        SCOPED_TRACE(size);
        buffer.grow(size, kept);
        EXPECT_EQ(buffer.capacity(), size);
        EXPECT_TRUE(aligned(buffer.data()));
        EXPECT_EQ(std::string(buffer.data(), kept), std::string(kept, 'k'));
        std::memset(buffer.data(), 'k', size);
        kept = size;
    }
    // Asking for less than the capacity does not shrink the buffer: after a request for 10 bytes
    // it still holds 5242880.
    buffer.grow(10, kept);
    EXPECT_EQ(buffer.capacity(), 5u << 20);
    platform::ReadBuffer moved = std::move(buffer);
    EXPECT_EQ(buffer.capacity(), 0u);
    EXPECT_EQ(moved.capacity(), 5u << 20);
    moved.release();
    EXPECT_EQ(moved.capacity(), 0u);
}

} // namespace
