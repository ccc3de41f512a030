#pragma once

#include <array>
#include <optional>
#include <string>

#include "OrvelCore/Account/AccountRecords.hpp"

namespace tovrin {

class AccountStore;

// What the provider sign-in buttons show for the store's state: three capsule buttons and a
// status row under them. The plain layout (the settings pane) hides the buttons while they
// cannot be used; the stable layout (the welcome window) keeps all three and a fixed slot for
// the status row, so the window keeps its height.
struct AccountSignInButtons {
    struct Button {
        AccountProvider provider = AccountProvider::microsoft;
        std::string title;       // "Continue with Microsoft", "Connecting to Microsoft…"
        bool connecting = false; // a spinner instead of the provider's mark
        bool enabled = false;
        bool inked = false;      // ink rather than the secondary colour
        bool operator==(const Button&) const = default;
    };

    struct Status {
        enum class Kind {
            none,
            progress, // a spinner and the text
            cancel,   // the quiet button "Cancel", trailing
            retry,    // the text and a quiet button that refreshes the account
            error,    // the text in the error colour, wrapping
            note,     // the text in the secondary colour
        };
        Kind kind = Kind::none;
        std::string text;
        std::string button; // "Cancel", "Check Connection", "Check Again"
        bool operator==(const Status&) const = default;
    };

    // Microsoft first: the order the buttons stand in, not the order of the providers.
    static constexpr std::array<AccountProvider, 3> buttonOrder{AccountProvider::microsoft, AccountProvider::google,
                                                                AccountProvider::apple};

    bool showsButtons = false;
    std::array<Button, 3> buttons;
    Status status;

    static AccountSignInButtons of(const AccountStore& account, bool stableLayout);
    static std::string displayName(AccountProvider provider); // not translated
};

} // namespace tovrin
