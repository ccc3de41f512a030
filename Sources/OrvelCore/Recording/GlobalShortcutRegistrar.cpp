#include "OrvelCore/Recording/GlobalShortcutRegistrar.hpp"

namespace tovrin {
namespace {

class ShortcutRegistration final : public ShortcutRegistrar::Registration {
public:
    explicit ShortcutRegistration(std::unique_ptr<GlobalShortcut> shortcut)
        : m_shortcut(std::move(shortcut)) {}

private:
    std::unique_ptr<GlobalShortcut> m_shortcut;
};

} // namespace

std::unique_ptr<ShortcutRegistrar::Registration>
GlobalShortcutRegistrar::registerShortcut(const KeyCombo& combo, std::uint32_t id, std::function<void()> action) {
    auto shortcut = GlobalShortcut::registerShortcut(m_shortcuts, m_mainQueue, combo, id, nullptr, std::move(action));
    if (!shortcut) return nullptr;
    return std::make_unique<ShortcutRegistration>(std::move(shortcut));
}

} // namespace tovrin
