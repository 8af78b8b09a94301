#pragma once
// kz_LogTextManager: the match's kill feed on the level's "GameController" object. It hears
// the game-wide log lines; local lines (and every line offline) are shown at once, the others
// go to every device of the room with "RpcSyncMessage" and are shown when they come back, in
// the service's order. At most `MaxMsnInList` rows are kept, oldest first.
//
// kz_LogText: one row of the feed, "[sender]" in the sender's colour and the message; it
// fades out after the manager's fade time and hands itself back to be destroyed.

#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/core/value.h"
#include "engine/ui/graphic.h"
#include "game/match/kz_log_info.h"
#include "game/match/kz_net_helper.h"

namespace game {

class kz_LogText : public kz_NetHelper {
  BC_COMPONENT(kz_LogText, kz_NetHelper)

 public:
  engine::Ref<engine::ui::Text> SenderText;
  engine::Ref<engine::ui::Text> MsnText;

  // Fills the row; peer text is shown as plain text. A fade above 0 starts the fade-out.
  void GetInfo(const kz_LogInfo& info, float fade);

  void ClonedStep(const engine::CloneMap& map) override;

 private:
  engine::Routine Fade(float t);
};

class kz_LogTextManager : public kz_NetHelper {
  BC_COMPONENT(kz_LogTextManager, kz_NetHelper)

 public:
  // Longest sender and message a received line keeps.
  static constexpr std::size_t kMaxSender = 64;
  static constexpr std::size_t kMaxMessage = 256;

  int MaxMsnInList = 5;
  bool FadeMsnInTime = true;
  float FadeTime = 7.0f;
  std::vector<engine::Ref<engine::GameObject>> cacheLogs;  // shown rows, oldest first

  void AddNewLog(const kz_LogInfo& info);
  // Null: drops the oldest row when above the limit. A row: removes and destroys it, or warns
  // with its name when it is not in the list.
  void UpdateMaxList(engine::GameObject* row);
  // Receiver of "RpcSyncMessage"([sender, message, colour as hexadecimal text]).
  void RpcSyncMessage(const engine::ValueArray& data);

  static void RegisterMethods(engine::MethodBuilder<kz_LogTextManager>& m);
  void CreationStep() override;
  void EnableStep() override;
  void DisableStep() override;
  void ClonedStep(const engine::CloneMap& map) override;

 private:
  void OnLogMessage(const kz_LogInfo& info);
  void Listen(bool on);

  bool listening_ = false;
};

}  // namespace game
