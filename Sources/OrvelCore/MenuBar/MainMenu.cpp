#include "OrvelCore/MenuBar/MainMenu.hpp"

#include "OrvelCore/Foundation/Localization.hpp"

namespace tovrin {
namespace {

using Action = MainMenu::Action;
using Item = MainMenu::Item;
using Shortcut = MainMenu::Shortcut;

Item item(const char* title, Action action, std::optional<Shortcut> shortcut = std::nullopt) {
    return {localized(title), action, std::move(shortcut)};
}

Item separator() {
    return {};
}

std::string withProduct(const char* format) {
    return localizedFormat(format, {"Tovrin"});
}

// The site's root with one slash at its end.
std::string rooted(std::string root) {
    if (!root.empty() && root.back() != '/') root += '/';
    return root;
}

} // namespace

MainMenu::MainMenu(Services services)
    : m_services(std::move(services)) {
    m_services.siteRoot = rooted(m_services.siteRoot);

    Menu application{"Tovrin", {}};
    application.items.push_back({withProduct("About %@"), Action::about, std::nullopt});
    if (m_services.checkForUpdates) application.items.push_back(item("Check for Updates…", Action::checkForUpdates));
    application.items.push_back(separator());
    application.items.push_back(item("Settings…", Action::openSettings, Shortcut{","}));
    application.items.push_back(separator());
    application.items.push_back(item("Quit Tovrin", Action::quit, Shortcut{"q"}));

    Menu file{localized("File"),
              {
                  item("Record Screen", Action::newRecording, Shortcut{"n"}),
                  item("Record App or Window…", Action::pickAndRecord, Shortcut{.key = "n", .shift = true}),
                  item("Record Audio", Action::recordAudio, Shortcut{.key = "n", .alt = true}),
                  item("Dictate…", Action::dictate),
                  item("Stop Recording", Action::stopRecording),
                  separator(),
                  item("Open Tovrin", Action::openHome, Shortcut{"o"}),
                  separator(),
                  item("Close", Action::close, Shortcut{"w"}),
              }};
    Menu edit{localized("Edit"),
              {
                  item("Undo", Action::undo, Shortcut{"z"}),
                  item("Redo", Action::redo, Shortcut{.key = "z", .shift = true}),
                  separator(),
                  item("Cut", Action::cut, Shortcut{"x"}),
                  item("Copy", Action::copy, Shortcut{"c"}),
                  item("Paste", Action::paste, Shortcut{"v"}),
                  item("Select All", Action::selectAll, Shortcut{"a"}),
              }};
    Menu view{localized("View"), {item("Enter Full Screen", Action::toggleFullScreen, Shortcut{"F11"})}};
    Menu window{localized("Window"),
                {
                    item("Minimize", Action::minimize, Shortcut{"m"}),
                    item("Zoom", Action::zoom),
                    separator(),
                    item("Bring All to Front", Action::bringAllToFront),
                }};
    Menu help{localized("Help"),
              {
                  item("Send Feedback…", Action::sendFeedback),
                  item("Beta Guide", Action::openGuide),
                  separator(),
                  {withProduct("%@ Website"), Action::openWebsite, std::nullopt},
                  item("Privacy Policy", Action::openPrivacy),
              }};
    m_menus = {application, file, edit, view, window, help};
}

bool MainMenu::isEnabled(Action action) const {
    const MenuBarState& state = m_services.menuBar.state();
    switch (action) {
    case Action::newRecording:
    case Action::pickAndRecord:
    case Action::recordAudio: return state.recordingAvailable && !state.recording;
    case Action::stopRecording: return state.recording.has_value();
    case Action::openGuide:
    case Action::openWebsite:
    case Action::openPrivacy: return !m_services.siteRoot.empty();
    case Action::checkForUpdates:
    case Action::openSettings:
    case Action::dictate:
    case Action::openHome:
    case Action::sendFeedback:
    case Action::about:
    case Action::quit:
    case Action::close:
    case Action::undo:
    case Action::redo:
    case Action::cut:
    case Action::copy:
    case Action::paste:
    case Action::selectAll:
    case Action::toggleFullScreen:
    case Action::minimize:
    case Action::zoom:
    case Action::bringAllToFront: return true;
    }
    return true;
}

bool MainMenu::gate() {
    return m_services.access.requestAccess();
}

void MainMenu::perform(Action action) {
    MenuBarController& menuBar = m_services.menuBar;
    const auto call = [](const std::function<void()>& handler) {
        if (handler) handler();
    };
    const auto open = [this](const std::string& url) {
        if (!url.empty() && m_services.openURL) m_services.openURL(url);
    };
    // A disabled item cannot fire, even through its shortcut.
    if (!isEnabled(action)) return;
    switch (action) {
    case Action::checkForUpdates: call(m_services.checkForUpdates); return;
    case Action::openSettings:
        if (gate()) call(menuBar.onOpenSettings);
        return;
    case Action::newRecording:
        if (gate()) call(menuBar.onToggleRecording);
        return;
    case Action::pickAndRecord:
        if (gate()) call(menuBar.onPickAndRecord);
        return;
    case Action::recordAudio:
        if (gate()) call(menuBar.onRecordAudio);
        return;
    case Action::dictate:
        if (gate()) call(menuBar.onDictate);
        return;
    case Action::stopRecording: call(menuBar.onToggleRecording); return;
    case Action::openHome:
        menuBar.perform(menuBar.onOpenRecordings ? MenuAction::Kind::openApp : MenuAction::Kind::settings);
        return;
    case Action::sendFeedback:
        if (gate()) call(m_services.sendFeedback);
        return;
    case Action::openGuide: open(guideAddress()); return;
    case Action::openWebsite: open(websiteAddress()); return;
    case Action::openPrivacy: open(privacyAddress()); return;
    case Action::about:
    case Action::quit:
    case Action::close:
    case Action::undo:
    case Action::redo:
    case Action::cut:
    case Action::copy:
    case Action::paste:
    case Action::selectAll:
    case Action::toggleFullScreen:
    case Action::minimize:
    case Action::zoom:
    case Action::bringAllToFront: return; // the toolkit's
    }
}

std::string MainMenu::guideAddress() const {
    const std::string& root = m_services.siteRoot;
    if (root.empty()) return {};
    const std::string english = root + "beta/guide";
    const std::string translated = localized(english);
    // A translation may point at another page of the same site, never elsewhere.
    if (translated.rfind(root, 0) == 0 && root.rfind("https://", 0) == 0) return translated;
    return english;
}

std::string MainMenu::websiteAddress() const {
    return m_services.siteRoot;
}

std::string MainMenu::privacyAddress() const {
    const std::string& root = m_services.siteRoot;
    if (root.empty()) return {};
    const bool spanish = m_services.language && m_services.language() == "es";
    return root + (spanish ? "es/privacidad" : "privacy");
}

} // namespace tovrin
