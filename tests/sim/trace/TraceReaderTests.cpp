/*
 * Reads small traces from memory and checks that each entry's full state comes back, whether the
 * entry holds it whole or only as changes to the one before, and that other input gives an error.
 */
#include <trace/TraceReader.h>

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace {

using Json = nlohmann::json;

TEST(TraceReaderTest, RebuildsEachStateFromTheKeyframesAndChanges) {
    // Entry 2 appends 0.55 to the empty levels, entry 3 sets the time to 1, entry 4 gives the
    // state whole with x added, and entry 5's empty patch keeps it.
    std::istringstream trace(R"({"halvioTrace":1,"source":"s.halvio"}
{"n":1,"line":"boot","t":0,"state":{"levels":[],"time":0}}
{"n":2,"line":"up","t":0,"patch":[["+","/levels",[0.55]]]}
{"n":3,"line":"wait 1","t":1,"t0":0,"patch":[["=","/time",1]]}
{"n":4,"line":"x","t":1,"state":{"levels":[0.55],"time":1,"x":true}}
{"n":5,"line":"expect x == false","t":1,"patch":[],"error":"no","expected":{"op":"=="}}
{"end":{"exit":1,"entries":5,"failed":4}}
)");
    std::vector<Json> states;
    auto whole = sim::TraceReader::read(
        trace, [&](const Json&, const Json& state) { states.push_back(state); });
    ASSERT_TRUE(whole) << whole.error();
    EXPECT_EQ(whole->ending, Json::parse(R"({"exit":1,"entries":5,"failed":4})"));
    ASSERT_EQ(states.size(), 5u);
    EXPECT_EQ(states[1], Json::parse(R"({"levels":[0.55],"time":0})"));
    EXPECT_EQ(states[2], Json::parse(R"({"levels":[0.55],"time":1})"));
    EXPECT_EQ(whole->state, Json::parse(R"({"levels":[0.55],"time":1,"x":true})"));
}

TEST(TraceReaderTest, WhatIsNoTraceIsAnError) {
    // The last text is well-formed JSON, but its patch comes before any entry has given a state.
    for (const char* text : {"", "boot\n", "{\"halvioTrace\":1}\nnot json\n",
                             "{\"halvioTrace\":1}\n{\"n\":1,\"patch\":[[\"+\",\"/a\",[1]]]}\n"}) {
        std::istringstream in(text);
        EXPECT_FALSE(sim::TraceReader::read(in, [](const Json&, const Json&) {})) << text;
    }
}

} // namespace
