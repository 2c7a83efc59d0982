// Test hooks of the registry.
#pragma once
#include <string_view>
#include "delvo/store.h"

namespace delvo::registry {

// Every open or create of the key at `path` or below it answers access
// denied (5). The path starts with the root's name as the caller addresses
// it ("HKEY_LOCAL_MACHINE\\Software\\NORVA", "HKEY_CURRENT_USER\\..."),
// compared without case.
DELVO_PLATFORM_API void DenyKey(std::string_view path);
DELVO_PLATFORM_API void ClearDeniedKeys();

}  // namespace delvo::registry
