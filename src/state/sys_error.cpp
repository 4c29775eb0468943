/*
 * Turns error kinds into their fixed texts, throws and reports them, and rounds reals to
 * range-checked integers whose failures take the same throw.
 */
#include "state/sys_error.h"

#include <cfenv>

namespace zelvane {

const char* SysErrorText(SysErrorKind kind) {
  switch (kind) {
    case SysErrorKind::DivisionByZero:
      return "Division by zero";
    case SysErrorKind::Overflow:
      return "Overflow";
    case SysErrorKind::SubscriptOutOfRange:
      return "Subscript out of range";
    case SysErrorKind::InvalidCall:
      return "Invalid procedure call or argument";
    case SysErrorKind::FileNotFound:
      return "File not found";
    case SysErrorKind::InputPastEnd:
      return "Input past end of file";
    case SysErrorKind::TypeMismatch:
      return "Type mismatch";
  }
  return "Application-defined or object-defined error";
}

void ThrowSysError(SysErrorKind kind) { throw SysError(kind); }

// SysError gave its text to std::runtime_error when it was built, so what() serves both cases
// without a cast.
std::string ErrorText(const std::exception& e) { return e.what(); }

std::string SubroutineError(const std::exception& e, const std::string& name) {
  return ErrorText(e) + " error in subroutine " + name + ".";
}

// The range is tested after rounding: 32767.4 becomes 32767 and passes, while 32767.5 goes to the
// even 32768 and raises Overflow. NaN has to be caught first, since both range comparisons are
// false for it and it would reach the cast.
int CInt(double x) {
  if (!std::isfinite(x)) ThrowSysError(SysErrorKind::Overflow);
  const double r = std::nearbyint(x);  // default rounding: half to even
  if (r < -32768.0 || r > 32767.0) ThrowSysError(SysErrorKind::Overflow);
  return static_cast<int>(r);
}

long CLng(double x) {
  if (!std::isfinite(x)) ThrowSysError(SysErrorKind::Overflow);
  const double r = std::nearbyint(x);
  if (r < kLongLowest || r > kLongHighest) ThrowSysError(SysErrorKind::Overflow);
  return static_cast<long>(r);
}

}  // namespace zelvane
