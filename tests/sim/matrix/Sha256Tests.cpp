#include <matrix/Sha256.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Digests as a content-security policy names them, of the empty text, a short one, the two
// lengths around where the padding takes a block of its own, and one of many blocks.
TEST(Sha256Test, GivesTheDigestInBase64) {
    std::string many;
    for (int i = 0; i < 200; ++i)
        many += "halvio";
    const std::pair<std::string, const char*> cases[] = {
        {"", "47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU="},
        {"abc", "ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0="},
        {std::string(55, 'a'), "n0OQ+NMMLdkuyfCVtl4rmumwqSWlJY4kHJ8ekQ9zQxg="},
        {std::string(56, 'a'), "s1Q5pKxvCUi21vnjxq8PX1kM4g8b3nCQ73lwaG7Gc4o="},
        {many, "kP86HhLNKO1C6erT+TiU0W9o7XfOyD+6FPS6hkQ2wy4="},
    };
    for (const auto& [text, digest] : cases)
        EXPECT_EQ(sim::sha256Base64(text), digest) << text.size() << " bytes";
}

} // namespace
