#pragma once
// kz_NetStatic, the menu's lobby statistics: every UpdateEach seconds it rolls random numbers
// for RandomTime seconds, then shows the service's counts of rooms, players online, players
// in rooms and players in the lobby.

#include "engine/anim/animator.h"
#include "engine/core/call_name.h"
#include "engine/core/methods.h"
#include "engine/core/routine.h"
#include "engine/ui/graphic.h"
#include "game/match/kz_net_helper.h"

namespace game {

namespace lobby_calls {
inline constexpr engine::CallName<> kRefresh{"Refresh"};
}  // namespace lobby_calls

class kz_NetStatic : public kz_NetHelper {
  BC_COMPONENT(kz_NetStatic, kz_NetHelper)

 public:
  float UpdateEach = 10.0f;  // seconds between refreshes
  float RandomTime = 2.0f;   // seconds of rolling numbers
  engine::Ref<engine::ui::Text> RoomsText;
  engine::Ref<engine::ui::Text> PlayersText;
  engine::Ref<engine::ui::Text> PlayersInRoomsText;
  engine::Ref<engine::ui::Text> PlayersInLobbyText;

  // Restarts the rolling numbers, then shows the counts.
  void Refresh();
  // Sets the panel animator's "show" to false.
  void Hide();

  static void RegisterMethods(engine::MethodBuilder<kz_NetStatic>& m);
  void StartStep() override;
  void ClonedStep(const engine::CloneMap& map) override;

 private:
  engine::Routine Roll();
  void ShowCounts(int rooms, int players, int inRooms, int inLobby);

  engine::Ref<engine::anim::Animator> animator_;
  engine::RoutineHandle rolling_;
};

}  // namespace game
