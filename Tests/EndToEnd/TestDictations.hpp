#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <vector>

#include "OrvelCore/Dictations/DictationHistory.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {

// "Remind Ana about the venue", pasted into Mail half an hour ago.
inline DictationHistory::Entry dictationPastedIntoMail() {
    DictationHistory::Entry mail;
    mail.id = "d1";
    mail.date = std::chrono::system_clock::now() - std::chrono::minutes(30);
    mail.text = "Remind Ana about the venue";
    mail.app = "Mail";
    mail.kept = FinishedDictation::Kept::pasted;
    return mail;
}

// "hunter2 is the password", said at `date` into a password field and so only copied.
inline DictationHistory::Entry dictationFromAPasswordField(Date date) {
    DictationHistory::Entry secret = dictationPastedIntoMail();
    secret.id = "d2";
    secret.date = date;
    secret.text = "hunter2 is the password";
    secret.reason = SaveReason::secureField;
    secret.kept = FinishedDictation::Kept::copied;
    return secret;
}

// Saves `entries` as the dictation history of the home in `folder`, kept forever.
inline void saveTestDictations(const TemporaryFolder& folder, const std::vector<DictationHistory::Entry>& entries) {
    const auto support = folder / "home" / ".local" / "share" / "tovrin";
    std::filesystem::create_directories(support);
    DictationHistory history(support / "dictations.json", support / "dictation-audio",
                             [] { return HistoryRetention::forever; });
    ASSERT_TRUE(history.save(entries));
}

} // namespace tovrin
