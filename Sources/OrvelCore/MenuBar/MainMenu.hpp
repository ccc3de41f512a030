#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Account/AppAccess.hpp"
#include "OrvelCore/MenuBar/MenuBarController.hpp"

namespace tovrin {

// The menus of the program's windows: the application menu, File, Edit, View, Window and
// Help, built once. Recording, dictation and settings go to the menu bar controller's
// handlers, so the windows' menus, the tray menu and the shortcuts reach the same places;
// the record items are enabled from the menu state, checked each time a menu opens and at
// every state change. The window's toolkit carries out the items aimed at the application
// or at the focused widget. Main thread only.
class MainMenu {
public:
    enum class Action {
        // Carried out here.
        checkForUpdates,
        openSettings,
        newRecording,
        pickAndRecord,
        recordAudio,
        dictate,
        stopRecording,
        openHome,
        sendFeedback,
        openGuide,
        openWebsite,
        openPrivacy,
        // Carried out by the toolkit: the application, the window or the focused widget.
        about,
        quit,
        close,
        undo,
        redo,
        cut,
        copy,
        paste,
        selectAll,
        toggleFullScreen,
        minimize,
        zoom,
        bringAllToFront,
    };

    // A key with the Ctrl, Shift and Alt modifiers (the desktop's words for the menus' own
    // keys), or a function key.
    struct Shortcut {
        std::string key; // a lower-case letter, ",", or "F11"
        bool shift = false;
        bool alt = false;
        bool operator==(const Shortcut&) const = default;
    };

    struct Item {
        std::string title; // empty for a separator
        std::optional<Action> action;
        std::optional<Shortcut> shortcut;
        bool isSeparator() const { return title.empty(); }
        bool operator==(const Item&) const = default;
    };

    struct Menu {
        std::string title;
        std::vector<Item> items;
    };

    struct Services {
        MenuBarController& menuBar;
        AppAccess& access;
        // Opens a link in the default browser.
        std::function<void(const std::string& url)> openURL;
        // Present while a software updater runs.
        std::function<void()> checkForUpdates;
        std::function<void()> sendFeedback;
        // The product site's root address (empty: not configured, the link items are off).
        std::string siteRoot;
        // The interface language ("en", "es").
        std::function<std::string()> language;
    };

    explicit MainMenu(Services services);

    const std::vector<Menu>& menus() const { return m_menus; }

    // Whether the item with `action` can be chosen now.
    bool isEnabled(Action action) const;
    // Carries out one of the actions carried out here; the others do nothing.
    void perform(Action action);

    // The addresses of the three link items; empty without a site.
    std::string guideAddress() const;
    std::string websiteAddress() const;
    std::string privacyAddress() const;

private:
    bool gate();

    Services m_services;
    std::vector<Menu> m_menus;
};

} // namespace tovrin
