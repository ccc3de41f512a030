#include "OrvelCore/Transcription/ModelRegistry.hpp"

#include <gtest/gtest.h>

#include "OrvelCore/Foundation/JsonDecoding.hpp"
#include "OrvelCore/SettingsFile/ModelSettings.hpp"
#include "OrvelCore/SettingsFile/Settings.hpp"

namespace tovrin {
namespace {

TEST(ModelRegistry, the_catalogue_has_its_four_models_in_order) {
    std::vector<std::string> ids;
    for (const auto& model : ModelRegistry::models())
        ids.push_back(model.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"whisper-base.en", "whisper-large-v3-turbo", "whisper-small.en",
                                             "whisper-small"}));
    EXPECT_EQ(ModelRegistry::models()[1].engineID, "openai_whisper-large-v3-v20240930_turbo");
}

TEST(ModelRegistry, find_compares_ids_exactly) {
    for (const char* id : {"Whisper-Base.en", " whisper-base.en", ""}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(ModelRegistry::find(id), std::nullopt);
    }
    ASSERT_TRUE(ModelRegistry::find("whisper-small"));
    EXPECT_EQ(ModelRegistry::find("whisper-small")->displayName, "Whisper Small");
}

TEST(ModelRegistry, recommended_is_the_first_flagged_entry_else_the_first) {
    EXPECT_EQ(ModelRegistry::recommended()->id, "whisper-base.en");
    auto catalogue = ModelRegistry::models();
    for (auto& model : catalogue)
        model.recommended = false;
    catalogue[2].recommended = true;
    EXPECT_EQ(ModelRegistry::recommended(catalogue)->id, "whisper-small.en");
    catalogue[2].recommended = false;
    EXPECT_EQ(ModelRegistry::recommended(catalogue)->id, "whisper-base.en");
    EXPECT_EQ(ModelRegistry::recommended({}), std::nullopt);
}

TEST(TranscriptionModel, decodes_without_engine_id_and_refuses_unknown_engines) {
    Json object = {{"id", "p"},    {"displayName", "P"},  {"engine", "parakeet"},
                   {"sizeMB", 10}, {"languages", {"en"}}, {"recommended", false}};
    const auto model = TranscriptionModel::fromJson(object);
    EXPECT_EQ(model.engine, Engine::parakeet);
    EXPECT_EQ(model.engineID, std::nullopt);

    object["engine"] = "coreml";
    EXPECT_THROW(TranscriptionModel::fromJson(object), DecodingError);
    object["engine"] = "whisper";
    object.erase("sizeMB");
    EXPECT_THROW(TranscriptionModel::fromJson(object), DecodingError);
}

TEST(TranscriptionModel, encodes_its_keys_in_field_order) {
    const auto model = *ModelRegistry::find("whisper-base.en");
    EXPECT_EQ(model.toJson().dump(),
              R"x({"id":"whisper-base.en","displayName":"Whisper Base (English)","engine":"whisper",)x"
              R"("engineID":"openai_whisper-base.en","sizeMB":145,"languages":["en"],"recommended":true})");
    EXPECT_EQ(TranscriptionModel::fromJson(Json::parse(model.toJson().dump())), model);
    auto withoutEngineID = model;
    withoutEngineID.engineID.reset();
    EXPECT_FALSE(withoutEngineID.toJson().contains("engineID"));
}

TEST(ModelSettings, decodes_absent_null_and_refuses_numbers) {
    EXPECT_EQ(ModelSettings::fromJson(Json::object()).id, std::nullopt);
    EXPECT_EQ(ModelSettings::fromJson(Json{{"id", nullptr}}).id, std::nullopt);
    EXPECT_EQ(ModelSettings::fromJson(Json{{"id", "whisper-small"}}).id, "whisper-small");
    EXPECT_THROW(ModelSettings::fromJson(Json{{"id", 3}}), DecodingError);
    EXPECT_EQ(ModelSettings{}.toJson(), Json::object());
    EXPECT_THROW(Settings::decode(R"({"model": {"id": 3}})"), DecodingError);
    EXPECT_EQ(Settings::decode("{}").model.id, std::nullopt);
}

} // namespace
} // namespace tovrin
