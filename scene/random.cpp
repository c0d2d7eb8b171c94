#include "scene/random.h"

#include <chrono>

namespace abc::scene {

std::uint32_t SeedFromTimeOfDay() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const auto ms_today = duration_cast<milliseconds>(now - floor<days>(now)).count();
  // ((hour * 60 + minute) * 60 + second) * 1000 + milliseconds, which is the
  // number of milliseconds since midnight UTC.
  return static_cast<std::uint32_t>(ms_today);
}

}  // namespace abc::scene
