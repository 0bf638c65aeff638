// The platform's exception family. Messages are the system's own standard texts.
#pragma once

#include <stdexcept>
#include <string>

class Exception : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A file could not be opened for reading: "Cannot open file <path>".
class EFOpenError : public Exception {
 public:
  explicit EFOpenError(const std::string& fileName) : Exception("Cannot open file " + fileName) {}
};

// A file could not be created or replaced: "Cannot create file <path>".
class EFCreateError : public Exception {
 public:
  explicit EFCreateError(const std::string& fileName) : Exception("Cannot create file " + fileName) {}
};

// Bytes that are not a valid picture of the kind they claim to be.
class EInvalidGraphic : public Exception {
 public:
  using Exception::Exception;
};

// A picture that is too large to decode into memory.
class EOutOfResources : public Exception {
 public:
  using Exception::Exception;
};

// A floating-point division without a finite result.
class EZeroDivide : public Exception {
 public:
  EZeroDivide() : Exception("Floating point division by zero") {}
};
