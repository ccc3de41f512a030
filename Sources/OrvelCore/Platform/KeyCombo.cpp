#include "OrvelCore/Platform/KeyCombo.hpp"

#include <array>
#include <charconv>
#include <utility>

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"

namespace tovrin {
namespace {

// The keys of the ANSI layout that shortcuts may use, by virtual key code.
constexpr std::array<std::pair<std::uint32_t, std::string_view>, 37> fixedKeyNames{{
    {0, "A"},  {11, "B"}, {8, "C"},  {2, "D"},  {14, "E"}, {3, "F"},  {5, "G"},      {4, "H"},  {34, "I"}, {38, "J"},
    {40, "K"}, {37, "L"}, {46, "M"}, {45, "N"}, {31, "O"}, {35, "P"}, {12, "Q"},     {15, "R"}, {1, "S"},  {17, "T"},
    {32, "U"}, {9, "V"},  {13, "W"}, {7, "X"},  {16, "Y"}, {6, "Z"},  {29, "0"},     {18, "1"}, {19, "2"}, {20, "3"},
    {21, "4"}, {23, "5"}, {22, "6"}, {26, "7"}, {28, "8"}, {25, "9"}, {49, "Space"},
}};

// F1 to F19 in order.
constexpr std::array<std::uint32_t, 19> functionKeyCodes{122, 120, 99,  118, 96,  97,  98, 100, 101, 109,
                                                         103, 111, 105, 107, 113, 106, 64, 79,  80};

} // namespace

std::optional<std::string> KeyCombo::keyName(std::uint32_t code) {
    for (const auto& [candidate, name] : fixedKeyNames) {
        if (candidate == code) return std::string(name);
    }
    for (std::size_t index = 0; index < functionKeyCodes.size(); ++index) {
        if (functionKeyCodes[index] == code) return "F" + std::to_string(index + 1);
    }
    return std::nullopt;
}

bool KeyCombo::isFunctionKey(std::uint32_t code) {
    const auto name = keyName(code);
    return name && name->size() > 1 && name->front() == 'F';
}

std::optional<KeyCap> KeyCombo::keyCap() const {
    const auto name = keyName(keyCode);
    if (!name) return std::nullopt;
    if (keyCode == 49) {
        const std::string word = localized("Space bar");
        const std::string text = word == "Space bar" ? "Space" : word;
        return KeyCap{text, text};
    }
    return KeyCap{*name, *name};
}

std::uint32_t KeyCombo::carbonModifiers() const {
    std::uint32_t mask = 0;
    if (command) mask |= 0x100;
    if (shift) mask |= 0x200;
    if (option) mask |= 0x800;
    if (control) mask |= 0x1000;
    return mask;
}

std::vector<KeyCap> KeyCombo::keyCaps() const {
    std::vector<KeyCap> caps;
    if (control) caps.push_back({localized("Ctrl"), localized("Control")});
    if (option) caps.push_back({localized("Alt"), localized("Alt")});
    if (shift) caps.push_back({localized("Shift"), localized("Shift")});
    if (command) caps.push_back({localized("Super"), localized("Super")});
    if (const auto cap = keyCap()) caps.push_back(*cap);
    return caps;
}

std::optional<std::string> KeyCombo::menuKeyEquivalent() const {
    const auto name = keyName(keyCode);
    if (!name) return std::nullopt;
    if (name->size() == 1) {
        const char character = (*name)[0];
        return std::string(1, character >= 'A' && character <= 'Z' ? static_cast<char>(character - 'A' + 'a') : character);
    }
    if (*name == "Space") return " ";
    if (name->front() != 'F') return std::nullopt;
    int number = 0;
    const auto [end, error] = std::from_chars(name->data() + 1, name->data() + name->size(), number);
    if (error != std::errc() || end != name->data() + name->size() || number < 1 || number > 19) return std::nullopt;
    return Unicode::fromCodePoints(std::u32string(1, static_cast<char32_t>(0xF703 + number)));
}

std::string KeyCombo::display() const {
    std::string text;
    const auto add = [&](bool held, const char* name) {
        if (held) text += localized(name) + "+";
    };
    add(control, "Ctrl");
    add(option, "Alt");
    add(shift, "Shift");
    add(command, "Super");
    return text + keyName(keyCode).value_or("?");
}

ModifierFlags::Mask KeyCombo::modifierFlags() const {
    ModifierFlags::Mask mask = 0;
    if (control) mask |= ModifierFlags::control;
    if (option) mask |= ModifierFlags::alternate;
    if (command) mask |= ModifierFlags::command;
    if (shift) mask |= ModifierFlags::shift;
    return mask;
}

KeyCombo KeyCombo::fromJson(const Json& object) {
    KeyCombo combo;
    const auto keyCode = object.find("keyCode");
    if (keyCode == object.end() || keyCode->is_null()) throw DecodingError("missing \"keyCode\"");
    combo.keyCode = json::decode<std::uint32_t>(*keyCode, "keyCode");
    json::read(object, "control", combo.control);
    json::read(object, "option", combo.option);
    json::read(object, "command", combo.command);
    json::read(object, "shift", combo.shift);
    return combo;
}

Json KeyCombo::toJson() const {
    return {{"keyCode", keyCode}, {"control", control}, {"option", option}, {"command", command}, {"shift", shift}};
}

} // namespace tovrin
