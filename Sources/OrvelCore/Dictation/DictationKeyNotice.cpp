#include "OrvelCore/Dictation/DictationKeyNotice.hpp"

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/SettingsFile/HotkeyKey.hpp"

namespace tovrin {

std::pair<std::string, std::string> DictationKeyNotice::texts(GlobeKeyUsage usage) {
    const std::string key = displayName(defaultHotkeyKey);
    std::string body = localizedFormat("Holding left Alt started a dictation while you typed @, accents or symbols. "
                                       "Tovrin now uses %@: hold it to talk, press it twice for hands-free, and press "
                                       "it once more to stop.",
                                       {key});
    if (usage != GlobeKeyUsage::doNothing) body += "\n\n" + GlobeKeyUsages::notice(usage);
    body +=
        "\n\n" + localized("To go back, choose Left Alt in Settings › Dictation. It no longer starts while you type.");
    return {localizedFormat("Dictation now uses the %@ key", {key}), body};
}

void DictationKeyNotice::scheduleIfNeeded(Context context) {
    if (!context.isApp) return;
    if (!context.store.current().hotkey.movedFromLeftOption) return;
    MainQueue& mainQueue = context.mainQueue;
    mainQueue.after(delay, [context = std::move(context)] { showWhenClear(context); });
}

void DictationKeyNotice::showWhenClear(Context context) {
    if (context.onboardingVisible && context.onboardingVisible()) {
        MainQueue& mainQueue = context.mainQueue;
        mainQueue.after(onboardingRetry, [context = std::move(context)] { showWhenClear(context); });
        return;
    }
    present(context.store, context.presenter);
}

void DictationKeyNotice::present(SettingsStore& store, AlertPresenter& presenter) {
    if (!store.current().hotkey.movedFromLeftOption) return;
    const GlobeKeyUsage usage = GlobeKeyUsages::current();
    const auto [title, body] = texts(usage);
    Alert alert{title, body, {localizedFormat("Use %@", {displayName(defaultHotkeyKey)}), localized("Keep Left Alt")}};
    if (usage != GlobeKeyUsage::doNothing) alert.buttons.push_back(localized("Open Keyboard Settings"));
    const std::size_t answer = presenter.present(alert);

    Settings settings = store.current();
    settings.hotkey.movedFromLeftOption = false;
    const bool keepLeftOption = answer == 1;
    if (keepLeftOption) {
        settings.hotkey.key = HotkeyKey::leftOption;
        settings.hotkey.chord.reset();
        settings.hotkey.combo.reset();
    }
    store.save(settings);
    Log::info("dictation key notice: " +
              (keepLeftOption ? "kept " + displayName(HotkeyKey::leftOption) : displayName(defaultHotkeyKey)));
    if (answer == 2) GlobeKeyUsages::openKeyboardSettings();
}

} // namespace tovrin
