#include "OrvelCore/Transcription/TranscriptionModel.hpp"

#include <algorithm>

#include "OrvelCore/Foundation/JsonDecoding.hpp"
#include "OrvelCore/Transcription/SpokenLanguage.hpp"

namespace tovrin {
namespace {

template <class T>
T required(const Json& object, std::string_view key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) throw DecodingError("missing \"" + std::string(key) + "\"");
    return json::decode<T>(*it, key);
}

bool listsMulti(const std::vector<std::string>& languages) {
    return std::find(languages.begin(), languages.end(), "multi") != languages.end();
}

} // namespace

bool TranscriptionModel::isMultilingual() const {
    return listsMulti(languages) || languages.size() > 1;
}

std::set<std::string> TranscriptionModel::supportedLanguages() const {
    if (listsMulti(languages)) return SpokenLanguage::whisperLanguages();
    return {languages.begin(), languages.end()};
}

TranscriptionModel TranscriptionModel::fromJson(const Json& object) {
    TranscriptionModel model;
    model.id = required<std::string>(object, "id");
    model.displayName = required<std::string>(object, "displayName");
    model.engine = required<Engine>(object, "engine");
    json::read(object, "engineID", model.engineID);
    model.sizeMB = required<int>(object, "sizeMB");
    model.languages = required<std::vector<std::string>>(object, "languages");
    model.recommended = required<bool>(object, "recommended");
    return model;
}

OrderedJson TranscriptionModel::toJson() const {
    OrderedJson object = OrderedJson::object();
    object["id"] = id;
    object["displayName"] = displayName;
    object["engine"] = std::string(rawValue(engine));
    if (engineID) object["engineID"] = *engineID;
    object["sizeMB"] = sizeMB;
    object["languages"] = languages;
    object["recommended"] = recommended;
    return object;
}

} // namespace tovrin
