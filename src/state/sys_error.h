// Run-time errors of the model and the checked arithmetic that raises them.
//
// IEEE arithmetic never fails: a division by zero gives an infinity, a log of
// zero minus infinity, a bad index silently reads elsewhere. The model's
// procedures instead need to know when a step cannot be evaluated, so the
// places that can fail call the checked helpers below, which raise a
// SysError with one of a few fixed texts. A procedure's error handler catches
// it and reports the text followed by " error in subroutine <Name>.".
#pragma once

#include <cmath>
#include <stdexcept>
#include <string>

namespace zelvane {

enum class SysErrorKind {
  DivisionByZero,
  Overflow,
  SubscriptOutOfRange,
  InvalidCall,
  FileNotFound,
  InputPastEnd,
  TypeMismatch,
};

// The fixed system text of each kind ("Division by zero", ...).
const char* SysErrorText(SysErrorKind kind);

class SysError : public std::runtime_error {
 public:
  explicit SysError(SysErrorKind kind) : std::runtime_error(SysErrorText(kind)), kind_(kind) {}
  SysErrorKind Kind() const { return kind_; }

 private:
  SysErrorKind kind_;
};

[[noreturn]] void ThrowSysError(SysErrorKind kind);

// A refusal with a message of its own for the user (a node count out of
// range, a damaged file), as opposed to a run-time error of arithmetic.
class ModelError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The text a handler reports for any exception it caught: the system text of
// a SysError, the message of another exception.
std::string ErrorText(const std::exception& e);

// The standard failure report: "<system text> error in subroutine <Name>.".
std::string SubroutineError(const std::exception& e, const std::string& name);

// --- checked arithmetic ----------------------------------------------------

// a / b; b == 0 raises "Division by zero" (0/0 "Overflow"), a result that is
// not finite raises "Overflow".
inline double Div(double a, double b) {
  if (b == 0.0) ThrowSysError(a == 0.0 ? SysErrorKind::Overflow : SysErrorKind::DivisionByZero);
  const double r = a / b;
  if (!std::isfinite(r)) ThrowSysError(SysErrorKind::Overflow);
  return r;
}

// Natural log; x <= 0 raises "Invalid procedure call or argument".
inline double Log(double x) {
  if (!(x > 0.0) || !std::isfinite(x)) ThrowSysError(SysErrorKind::InvalidCall);
  return std::log(x);
}

// exp(x); a result that overflows raises "Overflow".
inline double Exp(double x) {
  const double r = std::exp(x);
  if (!std::isfinite(r)) ThrowSysError(SysErrorKind::Overflow);
  return r;
}

// Square root; x < 0 raises "Invalid procedure call or argument".
inline double Sqrt(double x) {
  if (!(x >= 0.0) || !std::isfinite(x)) ThrowSysError(SysErrorKind::InvalidCall);
  return std::sqrt(x);
}

// x^y with the exponent operator's rules: a negative base needs a whole
// exponent, zero to a negative power is a division by zero.
inline double Pow(double x, double y) {
  if (x < 0.0 && y != std::floor(y)) ThrowSysError(SysErrorKind::InvalidCall);
  if (x == 0.0 && y < 0.0) ThrowSysError(SysErrorKind::DivisionByZero);
  const double r = std::pow(x, y);
  if (!std::isfinite(r)) ThrowSysError(SysErrorKind::Overflow);
  return r;
}

// A value that must be finite to travel on.
inline double Finite(double x) {
  if (!std::isfinite(x)) ThrowSysError(SysErrorKind::Overflow);
  return x;
}

// Conversion of a real to a 16-bit integer (rounded half to even), as a
// count or index taken from a real value; out of range raises "Overflow".
int CInt(double x);
// The same to 32 bits: a value that rounds outside kLongLowest ..
// kLongHighest raises "Overflow".
inline constexpr double kLongLowest = -2147483648.0;
inline constexpr double kLongHighest = 2147483647.0;
long CLng(double x);

}  // namespace zelvane
