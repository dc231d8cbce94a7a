#pragma once

#include <cstdint>
#include <utility>

#include "host/api/server_log.h"

namespace trellion {

/// Times the steps of a run, from its own start. Without a service every reading is 0.
class StepTimer {
 public:
  explicit StepTimer(ComPtr<ITimerService> service) : service_(std::move(service)) {
    if (service_) id_ = service_->StartTimer();
  }
  StepTimer(const StepTimer&) = delete;
  StepTimer& operator=(const StepTimer&) = delete;
  ~StepTimer() {
    if (service_) service_->StopTimer(id_);
  }

  /// The seconds that the current step has taken.
  double Elapsed() const { return service_ ? service_->GetElapsed(id_) : 0; }
  /// The same, and begins the next step.
  double Lap() { return service_ ? service_->Lap(id_) : 0; }

 private:
  ComPtr<ITimerService> service_;
  std::int32_t id_ = -1;
};

}  // namespace trellion
