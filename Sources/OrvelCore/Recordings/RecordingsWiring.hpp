#pragma once

#include "OrvelCore/Account/AccountStore.hpp"
#include "OrvelCore/Account/AppAccess.hpp"
#include "OrvelCore/Engines/EngineHost.hpp"
#include "OrvelCore/Notes/SummaryEngineServices.hpp"
#include "OrvelCore/Platform/Keychain.hpp"
#include "OrvelCore/Platform/Workspace.hpp"
#include "OrvelCore/Recordings/RecordingsModel.hpp"

namespace tovrin::RecordingsWiring {

// What the Ask page and the hand-off actions of the recordings window run on.
struct Services {
    const SummaryEngine::Services& engines;
    const AppAccess& access;
    const AccountStore& account;
    const EngineHost& host;
    Keychain& keychain;
    Workspace& workspace;
};

// Gives the model's Ask conversation and suggestions the notes engines with the current
// settings' plan, its hand-off controller the task systems, MCP servers, terminal, pages,
// pasteboard and agent folder, and the controller the model's user defaults. The services
// outlive the model.
void connect(RecordingsModel& model, const Services& services);

} // namespace tovrin::RecordingsWiring
