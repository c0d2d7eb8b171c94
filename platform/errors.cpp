/*
 * Puts one argument into a message format by plain text search, with no printf parsing.
 */
#include "platform/errors.h"

#include <string_view>

namespace abc {

namespace {

std::string Substitute(std::string_view format, std::string_view placeholder,
                       const std::string& argument) {
  std::string out(format);
  const auto at = out.find(placeholder);
  // Only the first placeholder is filled, and a format without one comes back unchanged.
  if (at != std::string::npos) out.replace(at, placeholder.size(), argument);
  return out;
}

}  // namespace

std::string FormatMessage(const char* format, const std::string& argument) {
  return Substitute(format, "%s", argument);
}

std::string FormatMessage(const char* format, long long argument) {
  return Substitute(format, "%d", std::to_string(argument));
}

}  // namespace abc
