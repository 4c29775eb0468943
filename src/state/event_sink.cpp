#include "state/event_sink.h"

namespace zelvane {

void EventSink::ErrorReport(const std::string& message, bool prompt) {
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

}  // namespace zelvane
