#pragma once

#include <chrono>
#include <map>

#include "host/api/server_log.h"
#include "platform/object.h"

namespace trellion {

class TimerService final : public ComObject<ITimerService> {
 public:
  std::int32_t StartTimer() override {
    step_starts_[++last_id_] = Steady::now();
    return last_id_;
  }

  double GetElapsed(std::int32_t id) const override {
    const auto start = step_starts_.find(id);
    return start == step_starts_.end() ? 0 : std::chrono::duration<double>(Steady::now() - start->second).count();
  }

  double Lap(std::int32_t id) override {
    const double elapsed = GetElapsed(id);
    if (step_starts_.contains(id)) step_starts_[id] = Steady::now();
    return elapsed;
  }

  double StopTimer(std::int32_t id) override {
    const double elapsed = GetElapsed(id);
    step_starts_.erase(id);
    return elapsed;
  }

 private:
  using Steady = std::chrono::steady_clock;

  std::map<std::int32_t, Steady::time_point> step_starts_;
  std::int32_t last_id_ = 0;
};

}  // namespace trellion
