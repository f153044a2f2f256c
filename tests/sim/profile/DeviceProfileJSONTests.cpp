#include <profile/DeviceProfileJSON.h>
#include <profile/DeviceSettings.h>

#include <gtest/gtest.h>

namespace {

// The profile reaches each simulated process as JSON; a value of the wrong kind is refused with
// the JSON library's exception, which the host answers as a bad request.
TEST(DeviceProfileJSONTest, AProfileTravelsAsJSONAndComesBackTheSame) {
    platform::DeviceProfile profile;
    ASSERT_TRUE(sim::setDeviceSetting(profile, "ios", "8.2"));
    ASSERT_TRUE(sim::setDeviceSetting(profile, "orientation", "3"));
    ASSERT_TRUE(sim::setDeviceSetting(profile, "apps", "com.a,com.b"));
    const nlohmann::json sent = profile;
    auto received = nlohmann::json::parse(sent.dump()).get<platform::DeviceProfile>();
    EXPECT_EQ(nlohmann::json(received), sent);
}

TEST(DeviceProfileJSONTest, WholeNumberFieldsRefuseRealsAndNumbersBeyondTheirRange) {
    for (const char* field : {"idiom", "orientation", "interface"}) {
        for (const nlohmann::json& value : {nlohmann::json(1e10), nlohmann::json(1.5),
                                            nlohmann::json(-1e300), nlohmann::json("1")}) {
            SCOPED_TRACE(std::string(field) + " = " + value.dump());
            nlohmann::json json = platform::DeviceProfile();
            json[field] = value;
            EXPECT_THROW(json.get<platform::DeviceProfile>(), nlohmann::json::type_error);
        }
    }
}

} // namespace
