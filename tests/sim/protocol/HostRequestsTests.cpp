/*
 * Checks that what halvio and its hosts say to each other survives being written as JSON and read
 * back. A request is written by encode and read by decode; its answer goes through encodeAnswer
 * and decodeAnswer, where the request's type settles the type of the answer; encodeReply and
 * decodeReply handle the envelope around an answer or an error. Besides the round trips, the tests
 * fix the exact text of some messages and see to it that malformed answers and replies are
 * refused.
 */
#include <protocol/HostRequests.h>

#include <gtest/gtest.h>

#include <tuple>

namespace {

using Json = nlohmann::json;
using namespace sim::request;

// One of every request, each field away from its default, with an answer of its type.
const auto kSamples = std::tuple{
    std::pair{Boot{"/root", {}, 2.5}, None{}},
    std::pair{Deliver{"com.tovalde.halviopro/settingschanged"}, None{}},
    std::pair{Advance{4.25}, None{}},
    std::pair{Ping{}, None{}},
    std::pair{Crash{}, None{}},
    std::pair{Quit{}, None{}},
    std::pair{State{3}, Json{{"brightness", 0.5}, {"levels", {0.5}}}},
    std::pair{ActivatorSend{"com.tovalde.brightnesslistener.up"}, Handling::unhandled},
    std::pair{ActivatorList{},
              std::vector<Listener>{{"up", "Brightness Up", std::nullopt, "Halvio Pro2",
                                     std::array<std::uint32_t, 2>{58, 58}},
                                    {"bare", std::nullopt, "", std::nullopt, std::nullopt}}},
    std::pair{Brightness{0.75f}, None{}},
    std::pair{Touch{TouchPhase::move, 10.5, -3}, None{}},
    std::pair{Front{"com.apple.mobilemail"}, None{}},
    std::pair{Lock{true}, None{}},
    std::pair{Orient{3}, None{}},
    std::pair{SwitchStates{},
              std::map<std::string, SwitchState>{{"com.a", SwitchState::indeterminate},
                                                 {"com.b", SwitchState::off}}},
    std::pair{SwitchSet{SwitchState::off, "com.a"}, None{}},
    std::pair{SwitchAlternate{"com.a"}, None{}},
    std::pair{SettingsOpen{"prefs:root=HalvioPro2"}, std::string("HalvioPro2")},
    std::pair{SettingsSet{"Increment", "0.1"}, None{}},
    std::pair{SettingsTap{"heart"}, None{}},
    std::pair{SettingsHold{"Enabled"}, None{}},
    std::pair{SheetAnswer{"Mail"}, None{}},
};

// Counts by type alone: the list passed in serves only to let the compiler deduce the requests.
template <typename... Requests> constexpr std::size_t countOf(List<Requests...>) {
    return sizeof...(Requests);
}
// A request added to the list without a sample stops the build here. The check compares counts,
// not types.
static_assert(std::tuple_size_v<decltype(kSamples)> == countOf(All{}), "a sample of every request");

// Every request reads back as it was sent, and every answer as it was given: the table's answer
// types are what the hosts write and halvio reads.
TEST(HostRequestsTest, EveryRequestAndAnswerReadsBack) {
    // The samples are pairs of different types, so no loop can run over them. std::apply spreads
    // the tuple into a pack, and the fold calls the inner function once for each pair, in order. A
    // failed ASSERT returns from that inner call only, so the samples after it are still checked.
    std::apply(
        [](const auto&... sample) {
            (
                [](const auto& request, const auto& answer) {
                    using Request = std::decay_t<decltype(request)>;
                    SCOPED_TRACE(Request::name);
                    auto encoded = encode(request);
                    EXPECT_EQ(encoded.at("cmd"), Request::name);
                    auto decoded = decode<Request>(encoded);
                    ASSERT_TRUE(decoded) << decoded.error();
                    // Compares the JSON and not the structs, so this line asks no equality
                    // operator of the requests. A field that decode dropped would come back at its
                    // default and differ here wherever the sample holds another value.
                    EXPECT_EQ(encode(*decoded), encoded);
                    // Through the text, as the wire carries it.
                    auto read =
                        decodeAnswer<Request>(Json::parse(encodeAnswer<Request>(answer).dump()));
                    ASSERT_TRUE(read) << read.error();
                    EXPECT_EQ(*read, answer);
                }(sample.first, sample.second),
                ...);
        },
        kSamples);
}

// An answer is written as the hosts wrote it before it had a type, which the page and --json
// show as they stand.
TEST(HostRequestsTest, AnswersAreWrittenInTheirOwnWords) {
    // An answer with nothing to say is written as null.
    EXPECT_EQ(encodeAnswer<Ping>({}), nullptr);
    EXPECT_EQ(encodeAnswer<ActivatorSend>(Handling::handled), "handled");
    // The parentheses around the Json keep the macro from splitting it at its comma. The braces
    // inside make an object with the key "com.a", not an array.
    EXPECT_EQ(encodeAnswer<SwitchStates>({{"com.a", SwitchState::on}}), (Json{{"com.a", "on"}}));
    // Compared as text, which fixes two more things: the keys stand in name order, and a field
    // without a value is written as null, not left out.
    EXPECT_EQ(encodeAnswer<ActivatorList>(
                  {{"up", "Up", std::nullopt, "G", std::array<std::uint32_t, 2>{29, 58}}})
                  .dump(),
              R"([{"description":null,"group":"G","icon":[29,58],"name":"up","title":"Up"}])");
}

// An answer to be refused. The name says what is wrong with it, for the trace; the answer has to
// be well-formed JSON, as Json::parse throws on anything else before decodeAnswer is reached.
struct Unreadable {
    const char* name;
    const char* answer;
};

// The request cannot be deduced from the argument, so each call names it, and with it the type the
// answer should have had.
template <typename Request> void expectUnreadable(const Unreadable& test) {
    SCOPED_TRACE(test.name);
    auto read = decodeAnswer<Request>(Json::parse(test.answer));
    // Has to stop here on success, since the next check reads the error.
    ASSERT_FALSE(read) << test.answer;
    EXPECT_TRUE(read.error().starts_with(std::string("the answer to ") + Request::name))
        << read.error();
}

// An answer not of its request's type is refused, naming the request, rather than read as
// something else.
TEST(HostRequestsTest, RefusesAnAnswerOfAnotherType) {
    expectUnreadable<Ping>({"none that is something", "3"});
    // The raw string keeps its quotes, so this is a JSON string, the right kind of value, and is
    // refused for its word alone. The case after it has the wrong kind.
    expectUnreadable<ActivatorSend>({"a handling not known", R"("maybe")"});
    expectUnreadable<ActivatorSend>({"a handling that is no word", "true"});
    expectUnreadable<ActivatorList>({"a list that is no array", R"({"name":"up"})"});
    expectUnreadable<ActivatorList>({"a listener without its name", R"([{"title":"Up"}])"});
    expectUnreadable<ActivatorList>({"a listener that is no object", R"(["up"])"});
    expectUnreadable<ActivatorList>({"an icon of one number", R"([{"name":"up","icon":[3]}])"});
    expectUnreadable<SwitchStates>({"a state not known", R"({"com.a":"up"})"});
    expectUnreadable<SwitchStates>({"states that are no table", R"(["on"])"});
    expectUnreadable<SettingsOpen>({"a place that is no text", "5"});
}

Reply::Meanwhile meanwhile() {
    return {{"com.tovalde.halviopro/settingschanged"}, {"prefs:root=HalvioPro2"}, 7.5, 2};
}

// The text serves both ways: it is what encodeReply must write and what decodeReply must read back
// to an equal reply.
struct ReplyCase {
    const char* name;
    Reply reply;
    const char* text;
};

// The envelope every answer comes in, written once and read once, in the same bytes as ever.
TEST(HostRequestsTest, RepliesReadBack) {
    Reply answered{true, Json{{"a", 1}}, "", meanwhile()};
    Reply failed = Reply::failed("no pane is open");
    // With no timer due, next is written as null and the empty lists as []. A reply that has no
    // meanwhile at all leaves out all four keys, as the last case below shows.
    failed.meanwhile = Reply::Meanwhile{{}, {}, std::nullopt, 0.5};
    const ReplyCase cases[] = {
        {"an answer with what happened meanwhile", answered,
         R"({"next":7.5,"now":2.0,"ok":true,"opened":["prefs:root=HalvioPro2"],)"
         R"("posts":["com.tovalde.halviopro/settingschanged"],"result":{"a":1}})"},
        {"a failure with no timer due", failed,
         R"({"error":"no pane is open","next":null,"now":0.5,"ok":false,"opened":[],"posts":[]})"},
        {"the failure of what is no request", Reply::failed("not a request"),
         R"({"error":"not a request","ok":false})"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // Compared byte for byte. The keys come in name order, and now, being a real number, is
        // written as 2.0.
        EXPECT_EQ(encodeReply(test.reply).dump(), test.text);
        auto read = decodeReply(Json::parse(test.text));
        ASSERT_TRUE(read) << read.error();
        EXPECT_EQ(*read, test.reply);
    }
}

// What is no reply is refused, whatever part of it is wrong.
TEST(HostRequestsTest, RefusesMalformedReplies) {
    // Each of the last five spoils one part of an otherwise good reply. The last two lack only now
    // or only opened: a reply may come without any of the four keys of meanwhile, but not with one
    // of these two missing from the rest.
    const char* const cases[] = {
        "[]",
        "null",
        R"({"result":1})",
        R"({"ok":"yes","result":1})",
        R"({"ok":false,"error":5})",
        R"({"ok":true,"result":1,"posts":"a","opened":[],"next":null,"now":0})",
        R"({"ok":true,"result":1,"posts":[1],"opened":[],"next":null,"now":0})",
        R"({"ok":true,"result":1,"posts":[],"opened":[],"next":"soon","now":0})",
        R"({"ok":true,"result":1,"posts":[],"opened":[],"next":null})",
        R"({"ok":true,"result":1,"posts":[],"next":null,"now":0})",
    };
    for (const char* text : cases)
        EXPECT_FALSE(decodeReply(Json::parse(text))) << text;
}

} // namespace
