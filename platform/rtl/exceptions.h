// The class library's exception family, with the messages the system quotes.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

#include "platform/rtl/string.h"

// Message templates, byte for byte as the class library and the driver word them.
inline constexpr char16_t kSFieldNotFound[] = u"Das Feld '%s' wurde nicht gefunden";
inline constexpr char16_t kSDataSetClosed[] = u"Operation bei geschlossener Datenmenge nicht ausführbar";
inline constexpr char16_t kSListIndexError[] = u"Listenindex außerhalb des gültigen Bereichs (%d)";
inline constexpr char16_t kSArgumentOutOfRange[] = u"Argument außerhalb des Bereichs";
inline constexpr char16_t kSInvalidDate[] = u"'%s' ist kein gültiges Datum";
inline constexpr char16_t kSSessionNotFound[] = u"Session not found.";

/// Base of every exception the system raises; carries its message as UTF-16.
class Exception : public std::exception {
 public:
  explicit Exception(String message);
  const String& Message() const { return message_; }
  /// UTF-8 form of Message(), for std::exception users.
  const char* what() const noexcept override { return what_.c_str(); }

 private:
  String message_;
  std::string what_;
};

class EDatabaseError : public Exception {
 public:
  using Exception::Exception;
};

/// The driver's error. ACEErrorCode holds a code of the engine's error table
/// (platform/engine/errors.h), such as 5121 for misuse of a component.
class EADSDatabaseError : public EDatabaseError {
 public:
  EADSDatabaseError(uint32_t code, String message)
      : EDatabaseError(std::move(message)), ACEErrorCode(code) {}
  uint32_t ACEErrorCode;
};

class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

class EListError : public Exception {
 public:
  using Exception::Exception;
};

class EArgumentOutOfRangeException : public Exception {
 public:
  EArgumentOutOfRangeException() : Exception(kSArgumentOutOfRange) {}
  using Exception::Exception;
};

/// The class library's range-check error (a value outside its declared range).
class ERangeError : public Exception {
 public:
  using Exception::Exception;
};
