#pragma once
// Several devices (and services) stepped together on one simulated clock. The clock jumps to
// the earliest due frame; every participant steps first, then each due device runs one frame,
// in index order. A device's frame interval is 1/fps plus a seeded jitter drawn from its own
// generator, so the jitter never changes the device's game randomness.
//
// With more than one thread the due devices of an instant run their frames at the same time,
// each on one thread (devices share nothing), and the simulation's own bookkeeping is done
// afterwards in index order, so a run is the same whatever the thread count. What devices
// exchange must then wait for the end of the instant: a subclass collects it in
// `BeforeDevices` and `AfterDevices`, which run on the simulation's thread. While frames run
// in parallel a frame may remove only its own device; adding a device, or pausing, resuming
// or removing another one, is a defect and aborts.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/device.h"
#include "engine/core/random.h"

namespace engine {

class SimClock {
 public:
  double now() const { return now_; }

 private:
  friend class Simulation;
  double now_ = 0.0;
};

// Something that runs beside the devices (the networking service).
class SimParticipant {
 public:
  virtual ~SimParticipant() = default;
  virtual void Step(double now) = 0;
};

struct SimulationOptions {
  double fps = 60.0;
  double frameJitter = 0.0;  // seconds: each interval is 1/fps plus up to this much
  std::uint64_t seed = 0;
  int threads = 1;  // devices due at one instant run on up to this many threads
  // Wall seconds the due frames of an instant must be expected to cost together before they
  // are shared between threads (0: always shared).
  double shareAbove = 20e-6;
};

class Simulation {
 public:
  explicit Simulation(SimulationOptions options = {});
  virtual ~Simulation();
  Simulation(const Simulation&) = delete;
  Simulation& operator=(const Simulation&) = delete;

  const SimClock& clock() const { return clock_; }
  double now() const { return clock_.now_; }
  const SimulationOptions& options() const { return options_; }

  // Adds a device whose first frame is due one interval from now. Its settings' index is
  // set to the returned index; an unset UTC start is fixed, so that runs repeat.
  int AddDevice(DeviceSettings settings, std::shared_ptr<const AppContent> content, AppInfo app = {});
  // Null once removed.
  Device* device(int index) const;
  int deviceCount() const { return static_cast<int>(slots_.size()); }
  std::int64_t framesRun(int index) const;

  // Not owned; steps before the devices, in the order added.
  void AddParticipant(SimParticipant& participant);
  void RemoveParticipant(SimParticipant& participant);

  // Delivers the device's queued notices and the pause notice at once, then stops stepping
  // the device.
  void Pause(int index);
  // Steps it again from one interval after now; the resume notice comes with its next frame.
  void Resume(int index);
  bool paused(int index) const;
  // From inside the device's own frame, it goes when that frame ends.
  void Remove(int index);

  // Jumps to the next due frame and runs it; false when no device is due any more
  // (all paused, removed or stopped).
  bool Step();
  // Runs every frame due up to `time` (inclusive).
  void RunUntil(double time);
  void RunFor(double seconds) { RunUntil(now() + seconds); }

 protected:
  // Around the frames of each instant, after the participants; on the simulation's thread.
  virtual void BeforeDevices(double /*now*/) {}
  virtual void AfterDevices(double /*now*/) {}

 private:
  class Workers;
  struct Slot {
    std::unique_ptr<Device> device;
    Random jitter;
    double nextDue = 0.0;
    double lastFrame = 0.0;
    std::int64_t frames = 0;
    bool paused = false;
    bool removeAfterFrame = false;  // removed from inside its own frame
    double cost = 0.0;              // wall seconds of its frames, smoothed (0: none measured)
  };
  double Interval(Slot& slot);
  // The earliest due time of a runnable device, or a negative number.
  double NextDue() const;
  void StepDevicesInOrder();
  void StepDevicesInParallel();
  // Aborts when a frame running in parallel reaches for the simulation's other devices.
  void CheckSerial(const char* what, int index) const;

  SimulationOptions options_;
  SimClock clock_;
  std::vector<Slot> slots_;
  std::vector<SimParticipant*> participants_;
  std::unique_ptr<Workers> workers_;  // made on the first parallel instant
  std::vector<std::size_t> due_;      // slots due at this instant
  std::vector<double> dueDt_;
  std::vector<double> dueCost_;       // wall seconds of each due frame
  std::vector<std::size_t> dueOrder_;  // the order due frames are handed out in
  double frameCost_ = 0.0;            // a frame's wall seconds, smoothed
  bool parallel_ = false;             // frames are running on several threads
};

}  // namespace engine
