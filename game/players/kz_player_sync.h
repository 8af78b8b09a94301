#pragma once
// kz_PlayerSync: the position stream of a player object, observed by its view after the hub.
// The owner's copy sends its position, its movement since the last packet, the head-look
// target's pose and the character motor's state and velocity. A remote copy places the
// received position ahead by the packet's age, glides there within 1 / SmoothingDelay seconds
// at constant speed (the height at once), turns the body toward the head target, hands the
// motion to the body animator and takes the owner's nickname as its name.
//
// The owner's start step announces the saved character to the others, kept for late joiners
// ("SetPlayerModel"); only the owner of the view may announce it.

#include <cstdint>
#include <set>
#include <string>

#include "engine/core/call_name.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "game/match/kz_net_helper.h"
#include "game/players/player_seat_state.h"
#include "game/players/player_state.h"

namespace game {

class CharacterMotor;
class HumanPlayer;
class kz_PlayerAnimator;

namespace sync_calls {
// The owner's character model index, to the others, kept.
inline constexpr engine::CallName<std::int32_t> kSetPlayerModel{"SetPlayerModel"};
}  // namespace sync_calls

class kz_PlayerSync : public kz_NetHelper {
  BC_COMPONENT(kz_PlayerSync, kz_NetHelper)

 public:
  // A packet's age counts for at most this long, the oldest sent time the service lets
  // through.
  static constexpr float kMaxLag = 2.0f;

  // The head-look target; a remote copy moves it to the received pose.
  engine::Ref<engine::Transform> HeatTarget;
  // Rate of every smoothing step.
  float SmoothingDelay = 8.0f;
  engine::Ref<CharacterMotor> motor;
  engine::Ref<HumanPlayer> player;
  // Distance from the copy to the network position when the last packet came.
  float m_Distance = 0.0f;
  float m_Angle = 0.0f;
  // Writer: movement since the previous packet; reader: the received movement.
  engine::Vector3 m_Direction = engine::Vector3::zero;
  engine::Vector3 m_NetworkPosition = engine::Vector3::zero;
  engine::Vector3 m_StoredPosition = engine::Vector3::zero;
  engine::Ref<kz_PlayerAnimator> m_PlayerAnimation;
  engine::Ref<PlayerSeatState> playerCar;
  int PlayerModelID = -1;
  engine::Vector3 HeadPos = engine::Vector3::zero;
  engine::Quaternion HeadRot = engine::Quaternion::identity;
  PlayerState m_state = PlayerState::Stand;
  std::string RemotePlayerName;
  engine::Vector3 NetVel = engine::Vector3::zero;

  bool IsStop() const { return isStop_; }
  void SetIsStop(bool stop) { isStop_ = stop; }

  // Remote call: the owner's character model, applied on remote copies.
  void SetPlayerModel(std::int32_t ID);
  static void RegisterMethods(engine::MethodBuilder<kz_PlayerSync>& m);

  void ExchangeState(engine::net::NetStream& stream, const engine::net::MessageInfo& info) override;
  void CreationStep() override;
  void StartStep() override;
  void FrameStep() override;
  void ClonedStep(const engine::CloneMap& map) override;

 private:
  bool InCar() const { return playerCar && playerCar->InCar(); }
  // Logs a dropped record once per sender.
  void WarnDropped(int sender, const char* why);
  bool isStop_ = false;
  // A remote copy has had a record: before it, it stays where it was created.
  bool received_ = false;
  std::set<int> warnedSenders_;
};

}  // namespace game
