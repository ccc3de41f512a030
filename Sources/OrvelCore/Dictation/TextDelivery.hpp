#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "OrvelCore/Dictation/DeliveryError.hpp"
#include "OrvelCore/Dictation/DeliveryOutcome.hpp"
#include "OrvelCore/Dictation/FocusSnapshot.hpp"
#include "OrvelCore/Dictation/TextInjector.hpp"
#include "OrvelCore/SettingsFile/NothingFocusedBehavior.hpp"

namespace tovrin {

// Decides where the final text of one dictation goes and puts it there: into the field
// focused now; onto the clipboard when the focus moved to another field during the
// dictation; nowhere (the caller saves it with a reason) while the screen is locked or a
// password field is involved; into a voice note when nothing editable is focused, unless
// the settings ask to paste anyway. Main thread only.
class TextDelivery {
public:
    TextDelivery(TextInjector& injector, std::function<NothingFocusedBehavior()> nothingFocused,
                 std::function<FocusSnapshot()> focus, std::function<bool()> screenLocked);

    // Delivers the text with the focus taken when the dictation started, adding the spaces
    // the text before the cursor calls for. Throws DeliveryError after putting the text on
    // the clipboard when it could not go into the field.
    DeliveryOutcome deliver(std::string_view text, const std::optional<FocusSnapshot>& startFocus);

    NothingFocusedBehavior nothingFocusedBehavior() const { return m_nothingFocused(); }
    TextInjector& injector() { return m_injector; }

private:
    DeliveryOutcome insert(std::string_view text, const FocusSnapshot& current, bool readBeforeCursor);
    DeliveryOutcome nothingEditable(std::string_view text, const FocusSnapshot& current,
                                    NothingFocusedBehavior behavior);

    TextInjector& m_injector;
    std::function<NothingFocusedBehavior()> m_nothingFocused;
    std::function<FocusSnapshot()> m_focus;
    std::function<bool()> m_screenLocked;
};

} // namespace tovrin
