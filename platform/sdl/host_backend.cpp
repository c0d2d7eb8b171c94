/*
 * Makes no backend: each call puts a fixed message in error and returns null, ignoring its other
 * arguments.
 */
#include "platform/sdl/host_backend.h"

namespace abc {

std::unique_ptr<Backend> CreateHostBackend(std::string& error, const HostWindow& /*host*/,
                                           const volatile sig_atomic_t* /*early_signal*/) {
  error = "drawing into a host's window is not available yet";
  return nullptr;
}

}  // namespace abc
