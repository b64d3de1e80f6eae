// The name under which the engine knows a process.
#pragma once

#include <string>

// The system's executable name (UTF-8) as the engine keeps it: in CP932,
// with a-z upper-cased and both bytes of every two-byte character left
// alone. A name CP932 cannot hold keeps its bytes.
std::string EngineExeName(const std::string& systemName);
