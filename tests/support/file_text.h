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

// The lines of a text whose lines end in CR LF (the program's files), the
// line ends removed; a last line without its end is kept.
inline std::vector<std::string> CrLfLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t pos; (pos = text.find("\r\n", start)) != std::string::npos; start = pos + 2)
    lines.push_back(text.substr(start, pos - start));
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// The lines joined back into a text, each ended by CR LF.
inline std::string CrLfText(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& l : lines) text += l + "\r\n";
  return text;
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
