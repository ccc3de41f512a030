#pragma once

#include "OrvelCore/Engines/EngineHost.hpp"
#include "OrvelCore/HandoffActions/HandoffController.hpp"
#include "OrvelCore/Platform/Keychain.hpp"
#include "OrvelCore/SettingsFile/SettingsStore.hpp"

namespace tovrin::HandoffWiring {

// The task systems with the integrations of the current settings, read once per send, and
// the tokens of the keyring.
HandoffController::SystemMaker taskSystems(const SettingsStore& settings, Keychain& keychain);

// The controller's MCP servers from the current settings, its create flow through the MCP
// client, its terminal and scratch folder from the engines' host.
void connect(HandoffController& controller, const SettingsStore& settings, const EngineHost& host, Keychain& keychain);

} // namespace tovrin::HandoffWiring
