/*
 * Sends failure reports and notices to the host's event log, with reports also reaching the status
 * box and the log writer. Between Hold and TakeHeld, events without a prompt queue up in order;
 * Replay later feeds them through the same two entry points, so counts and marks see them only
 * then. StopAfterFailure turns a raised ErrorFlag into a report and a stop-or-continue answer.
 */
#include "state/event_sink.h"

namespace zelvane {

void EventSink::ErrorReport(const std::string& message, bool prompt) {
  if (holding_ && !prompt) {
    held_.push_back({true, message});
    return;
  }
  // Runs before the count goes up, while the mark still equals it: a mark taken at 5 keeps the
  // report that makes the count 6.
  if (markPending_ && markAt_ == reports_) {
    // Only a few marks are ever asked about: those of the calculations that
    // may still be running (a dialog's command and the search it started).
    constexpr std::size_t kKept = 8;
    if (firsts_.size() == kKept) firsts_.erase(firsts_.begin());
    firsts_.push_back({markAt_, message});
    markPending_ = false;
  }
  ++reports_;
  last_ = message;
  host_.AppendEventLog("\r\n" + message);
  host_.SetStatusText(message);
  if (log_) {
    try {
      log_(message);
    } catch (...) {
      // A failed write of the log never stops the report.
    }
  }
  if (prompt) {
    host_.Beep();
    if (host_.AskYesNo(message + "\r\n ... Abort?", MessageIcon::Exclamation)) flags_.AbortRun = true;
  }
}

std::uint64_t EventSink::MarkReports() {
  markPending_ = true;
  markAt_ = reports_;
  return reports_;
}

std::string EventSink::FirstReportSince(std::uint64_t count) const {
  if (reports_ == count) return {};
  for (auto it = firsts_.rbegin(); it != firsts_.rend(); ++it)
    if (it->mark == count) return it->message;
  return last_;
}

void EventSink::Notice(std::string_view message) {
  if (holding_) {
    held_.push_back({false, std::string(message)});
    return;
  }
  std::string text;
  text.reserve(message.size() + 2);
  text += "\r\n";
  text += message;
  host_.AppendEventLog(text);
}

bool EventSink::StopAfterFailure(std::string_view message) {
  if (!flags_.ErrorFlag) return false;
  ErrorReport(std::string(message), flags_.PauseOnError);
  // AbortRun may also have been set before this call, so true can come back without a prompt.
  if (flags_.AbortRun) return true;
  flags_.ErrorFlag = false;
  return false;
}

bool EventSink::StopAfterFailedStep(std::int32_t iteration, std::string_view stepText) {
  if (!flags_.ErrorFlag) return false;
  std::string message = "Itr: " + std::to_string(iteration);
  message += stepText;
  return StopAfterFailure(message);
}

void EventSink::Hold() {
  held_.clear();
  holding_ = true;
}

void EventSink::TakeHeld(std::vector<HeldEvent>& into) {
  holding_ = false;
  into.swap(held_);
  held_.clear();
}

void EventSink::Replay(const std::vector<HeldEvent>& events) {
  // Holding must be off here, otherwise both calls would only queue the events again.
  for (const HeldEvent& e : events) {
    if (e.report) {
      ErrorReport(e.message, false);
    } else {
      Notice(e.message);
    }
  }
}

}  // namespace zelvane
