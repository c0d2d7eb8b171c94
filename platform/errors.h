// Failures are exceptions. Each carries the class name under which the
// handlers and the error box know it, and the message the user reads.
#pragma once

#include <stdexcept>
#include <string>

namespace abc {

class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message, const char* class_name = "Exception")
      : std::runtime_error(message), class_name_(class_name) {}
  const char* ClassName() const { return class_name_; }

 private:
  const char* class_name_;
};

#define ABC_DECLARE_EXCEPTION(Name)                                          \
  class Name : public Exception {                                            \
   public:                                                                   \
    explicit Name(const std::string& message) : Exception(message, #Name) {} \
  }

ABC_DECLARE_EXCEPTION(EDXDrawError);
ABC_DECLARE_EXCEPTION(EDirectDrawError);
ABC_DECLARE_EXCEPTION(EDirectDrawClipperError);
ABC_DECLARE_EXCEPTION(EDirectDrawSurfaceError);
ABC_DECLARE_EXCEPTION(EInvalidGraphic);
ABC_DECLARE_EXCEPTION(EReadError);
ABC_DECLARE_EXCEPTION(EListError);
ABC_DECLARE_EXCEPTION(EOutOfResources);
ABC_DECLARE_EXCEPTION(EFormDescriptionError);

#undef ABC_DECLARE_EXCEPTION

// Fills the one "%s" or "%d" of a message format.
std::string FormatMessage(const char* format, const std::string& argument);
std::string FormatMessage(const char* format, long long argument);

}  // namespace abc
