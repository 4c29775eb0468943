// Reading the program's text files back in tests.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace zelvane::testing {

// The whole file as bytes ("" when it cannot be read).
inline std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The numbers after each occurrence of `prefix` at the start of a line, in
// file order ("Iteration: " of the output file, "Begin iteration: " of the
// event log).
inline std::vector<int> Numbers(const std::string& text, const std::string& prefix) {
  std::vector<int> v;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(prefix, 0) == 0) v.push_back(std::stoi(line.substr(prefix.size())));
  return v;
}

// The lines of an event log (the window's text or "ZVlog.txt") that tell
// something went wrong, one per line: all but the run's "Begin iteration: "
// lines, the notices of saved iterations and the snapshot's report.
inline std::string EventLogErrorLines(const std::string& text) {
  std::string errors;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line.rfind("Begin iteration: ", 0) == 0 ||
        line.rfind("  Saved iteration: ", 0) == 0 || line.rfind("Snapshot saved as file: ", 0) == 0)
      continue;
    errors += line + "\n";
  }
  return errors;
}

}  // namespace zelvane::testing
