/*
 * Gives a device one social service that survives scene loads, and picks the local user's entry
 * out of a loaded score list. The events and the leaderboard flag live in device-local state and
 * not in the instance, so listeners can subscribe before any instance exists.
 */
#include "game/foundation/social_instance.h"

#include "engine/core/device.h"
#include "engine/core/log.h"
#include "engine/core/text.h"
#include "game/foundation/scene_service.h"

namespace game {

namespace {

using Service = SceneService<SocialInstance, ServicePolicy::KeptAcrossLoads>;

struct SocialState {
  bool isLeaderboardUpdating = false;
  engine::Event<bool> authResult;
  engine::Event<> authentificationStart;
  engine::Event<std::string, bool> leaderboardUpdated;
};

SocialState& State() { return engine::DeviceLocal<SocialState>::Current(); }

}  // namespace

SocialInstance* SocialInstance::Instance() { return Service::Instance(); }

bool& SocialInstance::IsLeaderboardUpdating() { return State().isLeaderboardUpdating; }
engine::Event<bool>& SocialInstance::onAuthResult() { return State().authResult; }
engine::Event<>& SocialInstance::onAuthentificationStart() { return State().authentificationStart; }
engine::Event<std::string, bool>& SocialInstance::onLeaderboardUpdated() { return State().leaderboardUpdated; }

void SocialInstance::CreationStep() {
  State().isLeaderboardUpdating = false;
  // If another live instance already holds the place, this object is destroyed. The answer can be
  // ignored because nothing follows, but any set-up added later should run only when the claim
  // succeeds.
  Service::Claim(*this);
}

void SocialInstance::UserScoresLoaded(const std::vector<Score>& scores, std::string_view localUserId,
                                      const UserScoreCallback& callback) {
  engine::Log::Info(engine::Format("Scores loaded. Count {0}", scores.size()));
  std::optional<Score> found;
  for (const Score& score : scores) {
    if (score.userID == localUserId) {
      found = score;
      engine::Log::Info(engine::Format("User score found : {0}, rank {1}, value {2}, date {3}", score.userID,
                                       score.rank, score.formattedValue, score.date));
      // The first entry with a matching ID is taken and the rest are not examined.
      break;
    }
  }
  // With an empty list or no match the callback still runs and receives an empty optional.
  if (callback) callback(found);
}

}  // namespace game
