/*
 * Sends each reported line either to the log file or to a buffer in memory. WriteLine chooses by
 * the hold flag first and the stream second, and converts to Latin-1 with CR LF on both paths, so
 * the held bytes later reach the file unchanged. The two free functions close the log before
 * anything else, because its folder can change only while it is closed.
 */
#include "files/event_log_file.h"

#include <stdexcept>

#include "files/text_file.h"
#include "files/text_forms.h"

namespace zelvane {

bool EventLogFile::Open(std::ios::openmode mode) {
  if (out_.is_open()) return false;
  out_.open(path_, std::ios::binary | mode);
  if (out_.is_open()) return true;
  // A failed open sets failbit, which would otherwise outlast this attempt.
  out_.clear();
  return false;
}

bool EventLogFile::OpenNew() { return Open(std::ios::out | std::ios::trunc); }

bool EventLogFile::OpenAppend() { return Open(std::ios::app); }

void EventLogFile::Close() {
  DropHeld();
  if (out_.is_open()) out_.close();
  out_.clear();
}

bool EventLogFile::HoldLines() {
  if (out_.is_open()) return false;
  held_.clear();
  holding_ = true;
  return true;
}

bool EventLogFile::StartAfreshWithHeld() {
  if (!holding_) return false;
  // The hold ends even when the opening below fails; the held lines are then lost and later ones
  // are dropped.
  holding_ = false;
  const bool opened = OpenNew();
  WriteHeld(opened);
  return opened;
}

bool EventLogFile::AppendHeld() {
  if (!holding_) return false;
  holding_ = false;
  // The emptiness test comes first because opening for append would create a missing file.
  const bool opened = !held_.empty() && OpenAppend();
  WriteHeld(opened);
  return opened;
}

void EventLogFile::WriteHeld(bool opened) {
  if (opened && !held_.empty()) {
    out_.write(held_.data(), static_cast<std::streamsize>(held_.size()));
    out_.flush();
    out_.clear();  // a failed write of the held lines is not the run's failure
  }
  held_.clear();
}

std::string EventLogFile::HeldText() const { return FromLatin1(held_); }

void EventLogFile::DropHeld() {
  holding_ = false;
  held_.clear();
}

bool EventLogFile::SetFolder(const std::filesystem::path& folder) {
  if (out_.is_open()) return false;
  path_ = folder / kEventLogFileName;
  return true;
}

void EventLogFile::WriteLine(const std::string& text) {
  if (holding_) {
    held_ += ToLatin1(text);
    held_ += "\r\n";
    return;
  }
  if (!out_.is_open()) return;
  const std::string bytes = ToLatin1(text) + "\r\n";
  out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out_.flush();
  if (!out_) {
    // Cleared before the throw so that the log, still open, can take the next line.
    out_.clear();
    throw std::runtime_error("Could not write the file '" + path_.string() + "'.");
  }
}

void EventLogFile::WriteIterationLine(std::int32_t iteration) {
  WriteLine("Begin iteration: " + PrintForm(iteration));
}

}  // namespace zelvane

namespace zelvane {

std::optional<std::string> ReloadEventLog(EventLogFile& log, const std::filesystem::path& folder) {
  log.Close();
  log.SetFolder(folder);
  std::optional<std::string> text;
  std::error_code ec;
  if (std::filesystem::exists(log.Path(), ec)) {
    try {
      text = ReadTextFile(log.Path());
    } catch (const std::exception&) {
      // An unreadable log shows nothing new; it is still reopened below.
    }
  }
  // Reopened only after the read, since appending creates a missing file and its absence would
  // then read as empty text.
  log.OpenAppend();
  return text;
}

bool ClearEventLog(EventLogFile& log, const std::filesystem::path& folder) {
  log.Close();
  log.SetFolder(folder);
  return log.OpenNew();
}

}  // namespace zelvane
