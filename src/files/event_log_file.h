// The event log file "ZVlog.txt": the file copy of the reported events and
// one "Begin iteration: " line per iteration.
//
// The log is open only between the calls that open and close it; a line
// written while it is closed is dropped. It is never opened or emptied at
// start-up: the run, the event-log window and its Clear command decide.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

namespace zelvane {

inline constexpr const char* kEventLogFileName = "ZVlog.txt";

class EventLogFile {
 public:
  // The log "ZVlog.txt" of the program folder `folder`; it starts closed.
  explicit EventLogFile(const std::filesystem::path& folder) : path_(folder / kEventLogFileName) {}
  EventLogFile(const EventLogFile&) = delete;
  EventLogFile& operator=(const EventLogFile&) = delete;

  // Opens the log emptied. A log that is open already stays open with its
  // lines (the opening fails); false when it was open or could not be opened.
  bool OpenNew();
  // Opens the log for appending; false when it was open already (it stays as
  // it is) or could not be opened (it stays closed).
  bool OpenAppend();
  // Closes the log; lines held (HoldLines) are dropped.
  void Close();
  // A log that is to be started afresh only if what is about to be reported
  // succeeds: while the log is closed, the lines written from now on are
  // held in memory and the file is left as it is. StartAfreshWithHeld then
  // empties the file and writes them into it; AppendHeld keeps the file's
  // lines and writes them after those (with nothing held it leaves the file
  // untouched and the log closed, and creates no file); either way the log
  // stays open. DropHeld or Close forgets them and leaves the file as it
  // was. HoldLines is false when the log is open (its lines go on reaching
  // the file).
  bool HoldLines();
  bool StartAfreshWithHeld();
  bool AppendHeld();
  void DropHeld();
  bool Holding() const { return holding_; }
  // The lines held so far as the file will hold them (each ended by CR LF),
  // in UTF-8 as ReloadEventLog reads them.
  std::string HeldText() const;
  // Points the log at "ZVlog.txt" in `folder` (the program folder, once it is
  // known). Refused (false) while the log is open.
  bool SetFolder(const std::filesystem::path& folder);
  bool IsOpen() const { return out_.is_open(); }

  // Writes the text and a line end (Latin-1, CR LF); a text holding line
  // breaks takes several lines. Held while lines are held, dropped while the
  // log is closed otherwise; a failed write of an open log raises
  // std::runtime_error.
  void WriteLine(const std::string& text);
  // "Begin iteration: " followed by the iteration in print form.
  void WriteIterationLine(std::int32_t iteration);

  // A writer for EventSink::SetLogWriter; it refers to this object, which
  // must outlive the sink's use of it.
  std::function<void(const std::string&)> Writer() {
    return [this](const std::string& text) { WriteLine(text); };
  }

  const std::filesystem::path& Path() const { return path_; }

 private:
  bool Open(std::ios::openmode mode);
  // Writes the held lines into the log when it was `opened`, and forgets them.
  void WriteHeld(bool opened);

  std::filesystem::path path_;
  std::ofstream out_;
  bool holding_ = false;
  std::string held_;
};

// View Events: closes the log of the program folder `folder`, reads its text
// (nothing when there is no file or it cannot be read) and opens it again for
// appending, so that later reports continue the same file.
std::optional<std::string> ReloadEventLog(EventLogFile& log, const std::filesystem::path& folder);

// Clear: the log of the program folder `folder` is emptied and left open for
// the following reports. False when it cannot be created (it stays closed).
bool ClearEventLog(EventLogFile& log, const std::filesystem::path& folder);

inline constexpr const char* kClearEventLogQuestion = "Do you want to erase the error log file 'ZVlog.txt'?";

}  // namespace zelvane
