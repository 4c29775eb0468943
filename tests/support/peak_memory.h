// The peak resident memory of the process, for the tests and benchmarks that
// prove a step does not hold what it streams. Linux only: elsewhere nothing
// can be measured and callers skip their check.
#pragma once

#include <fstream>
#include <optional>
#include <string>

namespace zelvane::testing {

// The peak resident memory (bytes) since the start or the last reset.
inline std::optional<long> PeakMemory() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6)) * 1024;
  return std::nullopt;
}

// Sets the peak back to the present resident memory; false when it cannot.
inline bool ResetPeakMemory() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.flush();
  return static_cast<bool>(clear) && PeakMemory().has_value();
}

}  // namespace zelvane::testing
