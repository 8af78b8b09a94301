/*
 * Shows the lobby counts after a short run of random numbers. StartStep calls Refresh at once and
 * then on a timer; each Refresh replaces the running Roll, which ends by showing the client's
 * statistics through ShowCounts.
 */
#include "game/match/kz_net_static.h"

#include <string_view>

#include "engine/core/device.h"
#include "engine/core/text.h"
#include "engine/net/client.h"

namespace game {

using namespace lobby_calls;

// The timer in StartStep calls Refresh by this name, so it must stay registered.
void kz_NetStatic::RegisterMethods(engine::MethodBuilder<kz_NetStatic>& m) { m.Method(kRefresh, &kz_NetStatic::Refresh); }

void kz_NetStatic::ClonedStep(const engine::CloneMap& map) {
  // A new reference field needs its own line here.
  RoomsText = map.Map(RoomsText);
  PlayersText = map.Map(PlayersText);
  PlayersInRoomsText = map.Map(PlayersInRoomsText);
  PlayersInLobbyText = map.Map(PlayersInLobbyText);
  animator_ = map.Map(animator_);
}

void kz_NetStatic::StartStep() {
  animator_ = GetComponent<engine::anim::Animator>();
  Refresh();
  // With the defaults the timer's first call comes at 1 second and restarts the 2-second roll, so
  // the first real counts appear at about 3 seconds.
  InvokeRepeating(kRefresh.text(), 1.0, UpdateEach);
}

void kz_NetStatic::Refresh() {
  // Two rolls at once would write over each other's numbers.
  StopRoutine(rolling_);
  rolling_ = StartRoutine(Roll());
}

void kz_NetStatic::Hide() {
  if (animator_) animator_->SetBool("show", false);
}

engine::Routine kz_NetStatic::Roll() {
  engine::Device& device = *engine::Device::Current();
  const double end = device.time().time + RandomTime;
  // A RandomTime of 0 or less skips the rolling.
  while (device.time().time < end) {
    engine::Random& random = device.random();
    ShowCounts(random.Range(0, 999), random.Range(0, 999), random.Range(0, 999), random.Range(0, 999));
    co_await engine::NextFrame{};
  }
  // Read after the rolling, so the counts are those held at its end.
  const engine::net::Statistics& counts = engine::net::Client::Current().statistics();
  ShowCounts(counts.rooms, counts.playersOnline, counts.playersInRooms, counts.playersOnMaster);
}

void kz_NetStatic::ShowCounts(int rooms, int players, int inRooms, int inLobby) {
  auto show = [](const engine::Ref<engine::ui::Text>& text, std::string_view format, int value) {
    if (text) text->SetText(engine::Format(format, value));
  };
  show(RoomsText, "ROOMS\n<size=28><b>{0}</b></size>", rooms);
  show(PlayersText, "PLAYERS\n<size=28><b>{0}</b></size>", players);
  show(PlayersInRoomsText, "PLAYERS IN ROOMS\n<size=28><b>{0}</b></size>", inRooms);
  show(PlayersInLobbyText, "PLAYERS IN LOBBY\n<size=28><b>{0}</b></size>", inLobby);
}

}  // namespace game
