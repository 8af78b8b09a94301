// The store's place in a device's frame. Kept apart from the store itself, so that the store
// can be used (and tested) without a frame loop.

#include "engine/core/device.h"
#include "engine/prefs/prefs.h"

namespace engine::prefs {

PrefsStore::PrefsStore(Device& device) : PrefsStore(device.settings().dataDir, &device.log()) {
  SetFrameSource([&device] { return device.inFrame(); });
  const int commit = device.AddPhaseHandler(Phase::Commit, [this](Device&) { Commit(); });
  const int notices = device.AddNoticeHandler([this](Device&, AppNotice notice) {
    // The app may be killed from the background without another frame.
    if (notice == AppNotice::Pause || notice == AppNotice::FocusLost || notice == AppNotice::Quit) Save();
  });
  detach_ = [&device, commit, notices] {
    device.RemovePhaseHandler(commit);
    device.RemoveNoticeHandler(notices);
  };
}

PrefsStore& PrefsStore::Current() { return DeviceLocal<PrefsStore>::Current(); }

PrefsStore& PrefsStore::Of(Device& device) { return DeviceLocal<PrefsStore>::Of(device); }

}  // namespace engine::prefs
