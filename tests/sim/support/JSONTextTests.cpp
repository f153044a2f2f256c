#include <support/JSONText.h>

#include <gtest/gtest.h>

namespace {

// A line as written may hold bytes that are not UTF-8; JSON holds none, so each becomes U+FFFD
// rather than vanishing or stopping the output.
TEST(JSONTextTest, BytesThatAreNotUTF8BecomeTheReplacementCharacter) {
    EXPECT_EQ(sim::jsonText("say \xff bad"), "\"say \xEF\xBF\xBD bad\"");
    EXPECT_EQ(sim::jsonText(nlohmann::json{{"line", "a\xC3"}}), "{\"line\":\"a\xEF\xBF\xBD\"}");
    EXPECT_EQ(sim::jsonText("caf\xC3\xA9"), "\"caf\xC3\xA9\"");
}

} // namespace
