#include "OrvelCore/Settings/NotionFieldsSheet.hpp"

#include <algorithm>

#include "OrvelCore/Foundation/Localization.hpp"

namespace tovrin {

NotionFieldsSheet::NotionFieldsSheet(NotionClient::Database database, std::function<void(const NotionSettings&)> save,
                                     NotionSettings settings, std::function<void()> dismiss)
    : m_database(std::move(database))
    , m_save(std::move(save))
    , m_settings(std::move(settings))
    , m_dismiss(std::move(dismiss)) {}

std::vector<NotionClient::Property> NotionFieldsSheet::properties(const std::vector<std::string>& types) const {
    std::vector<NotionClient::Property> found;
    for (const auto& property : m_database.properties)
        if (std::ranges::find(types, property.type) != types.end()) found.push_back(property);
    return found;
}

std::optional<NotionClient::Property> NotionFieldsSheet::chosenStatusProperty() const {
    const auto it = std::ranges::find(m_database.properties, m_settings.statusProperty, &NotionClient::Property::name);
    if (it == m_database.properties.end()) return std::nullopt;
    return *it;
}

namespace {
std::string titleOr(const std::string& value, const char* empty) { return value.empty() ? localized(empty) : value; }
} // namespace

std::string NotionFieldsSheet::titleMenuTitle() const { return titleOr(m_settings.titleProperty, "Choose"); }
std::string NotionFieldsSheet::descriptionMenuTitle() const { return titleOr(m_settings.descriptionProperty, "None"); }
std::string NotionFieldsSheet::statusMenuTitle() const { return titleOr(m_settings.statusProperty, "None"); }
std::string NotionFieldsSheet::statusValueMenuTitle() const { return titleOr(m_settings.statusValue, "Choose"); }
std::string NotionFieldsSheet::linkMenuTitle() const { return titleOr(m_settings.urlProperty, "None"); }

std::vector<std::string> NotionFieldsSheet::statusValues() const {
    const auto property = chosenStatusProperty();
    return property ? property->options : std::vector<std::string>{};
}

void NotionFieldsSheet::chooseTitle(const std::string& property) { m_settings.titleProperty = property; }

void NotionFieldsSheet::chooseDescription(const std::optional<std::string>& property) {
    m_settings.descriptionProperty = property.value_or("");
}

void NotionFieldsSheet::chooseStatus(const std::optional<NotionClient::Property>& property) {
    if (!property) {
        m_settings.statusProperty.clear();
        m_settings.statusType.clear();
        m_settings.statusValue.clear();
        return;
    }
    m_settings.statusProperty = property->name;
    m_settings.statusType = property->type;
    // A new task starts in the to-do group when the property has one.
    if (!property->todo.empty()) {
        m_settings.statusValue = property->todo.front();
    } else {
        m_settings.statusValue = property->options.empty() ? "" : property->options.front();
    }
}

void NotionFieldsSheet::chooseStatusValue(const std::string& value) { m_settings.statusValue = value; }

void NotionFieldsSheet::chooseLink(const std::optional<std::string>& property) {
    m_settings.urlProperty = property.value_or("");
}

void NotionFieldsSheet::saveAndClose() {
    if (!canSave()) return;
    if (m_save) m_save(m_settings);
    if (m_dismiss) m_dismiss();
}

void NotionFieldsSheet::cancel() {
    if (m_dismiss) m_dismiss();
}

} // namespace tovrin
