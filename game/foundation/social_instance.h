#pragma once
// SocialInstance: the entry point for a game-services platform (sign-in, scores,
// achievements, leaderboard and achievement screens). No platform stands behind it: every
// operation is inert, sign-in never happens, and none of its events is raised. One instance
// survives scene loads; a later one destroys its own object.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/object.h"

namespace game {

class SocialInstance : public engine::Behaviour {
  BC_COMPONENT(SocialInstance, engine::Behaviour)

 public:
  static constexpr float SEND_LEADERBOARD_SCORE_DELAY = 10.0f;

  // One score of the platform.
  struct Score {
    std::string userID;
    int rank = 0;
    std::string formattedValue;
    std::int64_t date = 0;  // UTC, 100-ns ticks since 0001-01-01
  };
  using AuthResultDelegate = std::function<void(bool)>;
  using AuthDelegate = std::function<void()>;
  using ScoresCallback = std::function<void(const std::vector<Score>&)>;
  using UserScoreCallback = std::function<void(const std::optional<Score>&)>;

  bool autoConnect = true;  // not read

  static SocialInstance* Instance();
  static bool& IsLeaderboardUpdating();
  static engine::Event<bool>& onAuthResult();
  static engine::Event<>& onAuthentificationStart();
  static engine::Event<std::string, bool>& onLeaderboardUpdated();

  static bool Authentificated() { return false; }
  static bool Initialize() { return false; }
  static void Connect() {}
  static void SignOut() {}
  static void ReportScore(std::string_view board, std::int64_t score) { (void)board, (void)score; }
  static void ReportScore(std::string_view board, float timeInSeconds) { (void)board, (void)timeInSeconds; }
  static void ReportScore(std::string_view board, float floatScore, int decimalPlaces) {
    (void)board, (void)floatScore, (void)decimalPlaces;
  }
  static void ReportProgress(std::string_view achievement, double progress) { (void)achievement, (void)progress; }
  static void IncrementAchievement(std::string_view achievement, int steps, int max) {
    (void)achievement, (void)steps, (void)max;
  }
  static void UnlockAchievement(std::string_view achievement) { (void)achievement; }
  static void ShowAchievements() {}
  static void ShowLeaderboard(std::string_view board) { (void)board; }
  static void ShowLeaderboards() {}
  // The callbacks are never called.
  static void LoadScores(std::string_view board, const ScoresCallback& callback) { (void)board, (void)callback; }
  static void LoadUserScore(std::string_view board, const UserScoreCallback& callback) {
    (void)board, (void)callback;
  }
  // What a loaded score list would go to (nothing calls it): logs the count, finds the local
  // user's entry, logs it and hands it (or none) to `callback`.
  static void UserScoresLoaded(const std::vector<Score>& scores, std::string_view localUserId,
                               const UserScoreCallback& callback);

  void CreationStep() override;
};

}  // namespace game
