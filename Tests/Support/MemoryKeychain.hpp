#pragma once

// The in-memory keyring lives with the platform seams; the tests reach it by this name too.
#include "OrvelCore/Platform/MemoryKeychain.hpp"
