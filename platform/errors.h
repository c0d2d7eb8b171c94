// Failures are exceptions: one class for each kind of failure, each carrying
// the message the user reads in the error box.
#pragma once

#include <stdexcept>
#include <string>

namespace abc {

class Exception : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

#define ABC_DECLARE_EXCEPTION(Name) \
  class Name : public Exception {   \
   public:                          \
    using Exception::Exception;     \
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
