// The police pursuit and the kill volume in a city level, over three devices of one room
// (links 100 ms +- 30 ms): the policeman's own device counts the bust, the gangster's own
// device shows the danger label and runs his death, and the third device only watches.

#include <gtest/gtest.h>

#include <string>

#include "engine/core/object.h"
#include "engine/net/view.h"
#include "engine/ui/graphic.h"
#include "game/foundation/event_manager.h"
#include "game/match/kz_game_controller.h"
#include "game/match/kz_net_extensions.h"
#include "game/match/player_triggers.h"
#include "game/match/pursuit_controller.h"
#include "game/players/human_player.h"
#include "game/players/kz_player_damage.h"
#include "tests/game/match/game_controller_fixture.h"

namespace match_test {
namespace {

using engine::Vector3;
using game::HumanPlayer;
using game::PursuitController;

// Texts shown on the current device that read `text`.
int Shown(const std::string& text) {
  int n = 0;
  for (engine::ui::Text* t : engine::FindAll<engine::ui::Text>()) n += t->text() == text ? 1 : 0;
  return n;
}

// The current device's copy of `actor`'s player object, or null.
HumanPlayer* CopyOf(int actor) {
  for (HumanPlayer* p : engine::FindAll<HumanPlayer>()) {
    if (p->NetView() != nullptr && p->NetView()->ownerActor() == actor) return p;
  }
  return nullptr;
}

class PursuitScenario : public ::testing::Test {
 protected:
  void SetUp() override {
    RoomSetup setup;
    setup.timeRoom = 600;
    room_ = std::make_unique<MatchRoom>(setup);
    room_->StartMatch(3);
    room_->RunUntil("spawned", [&] { return Copies(0) == 3 && Copies(1) == 3 && Copies(2) == 3; }, 30.0);
    room_->Run(1.0);
    police_ = gang_ = -1;
    for (int d = 0; d < 3; ++d) {
      const game::Team team = room_->On(d, [&] { return CopyOf(Actor(d))->team; });
      if (team == game::Team::Police && police_ < 0) {
        police_ = d;
      } else if (team == game::Team::Gang && gang_ < 0) {
        gang_ = d;
      }
    }
    ASSERT_GE(police_, 0);
    ASSERT_GE(gang_, 0);
    third_ = 3 - police_ - gang_;
    // Both far from anyone else, the policeman at the middle of the map.
    Place(police_, {0, 0, 0});
    Place(third_, {0, 0, 80});
    Apart();
  }

  MatchRoom& room() { return *room_; }
  int Actor(int d) { return room_->client(d).localActor(); }
  int Copies(int d) {
    return room_->On(d, [] { return static_cast<int>(engine::FindAll<HumanPlayer>().size()); });
  }
  // Device d's copy of device p's player.
  HumanPlayer* Copy(int d, int p) {
    return room_->On(d, [&] { return CopyOf(Actor(p)); });
  }
  // The owner moves his player; the other copies follow through the stream.
  void Place(int d, Vector3 at) {
    room_->On(d, [&] {
      HumanPlayer* own = CopyOf(Actor(d));
      const Vector3 now = own->transform().position();
      own->transform().SetPosition({at.x, now.y, at.z});
    });
  }
  // The gangster steps within reach; his copies follow smoothly, so contact comes a little
  // later on the other devices.
  void Near() {
    Place(gang_, {1.5f, 0, 0});
    room_->RunUntil("within reach", [&] { return TimerShown(police_) && LabelShown(gang_); }, 3.0);
  }
  void Apart() {
    Place(gang_, {30, 0, 0});
    room_->Run(1.0);
  }
  PursuitController* Pursuit(int d) {
    return room_->On(d, [] { return game::kz_GameController::Instance()->pursuit.get(); });
  }
  bool TimerShown(int d) {
    return room_->On(d, [&] { return Pursuit(d)->Timer->gameObject().activeSelf(); });
  }
  float TimeLeft(int d) {
    return room_->On(d, [&] { return Pursuit(d)->Timer->time; });
  }
  bool LabelShown(int d) {
    return room_->On(d, [&] { return Pursuit(d)->dangerLable->activeSelf(); });
  }
  std::string Busted() { return room_->client(gang_).nickname() + game::kz_PlayerDamage::Busted; }
  int ShownOn(int d, const std::string& text) {
    return room_->On(d, [&] { return Shown(text); });
  }
  int PoliceScores() { return game::kz_NetExtensions::GetScores(room_->Room(police_)).first; }
  // The gangster's copy on the police device leaves the reach (its trigger off, as at a car
  // change) and comes back `after` seconds later.
  void BlinkGangTrigger(double after) {
    HumanPlayer* copy = Copy(police_, gang_);
    room_->On(police_, [&] { copy->TPSTriggerObject->SetActive(false); });
    room_->Run(after);
    room_->On(police_, [&] { copy->TPSTriggerObject->SetActive(true); });
    room_->Run(0.1);
  }
  game::PoliceTrigger* PoliceTriggerOf(int d) {
    return room_->On(d, [&] { return CopyOf(Actor(d))->FPSTrigger->GetComponent<game::PoliceTrigger>(); });
  }
  void CarStatus(bool comeIn) {
    HumanPlayer* copy = Copy(police_, gang_);
    room_->On(police_, [&] { game::EventManager::RemotePlayerCarStatus(copy, comeIn); });
  }

  std::unique_ptr<MatchRoom> room_;
  int police_ = -1, gang_ = -1, third_ = -1;
};

TEST_F(PursuitScenario, AGangsterWithinReachIsBustedOnceOnThePoliceDevice) {
  const int before = PoliceScores();
  std::vector<game::kz_LogInfo> own;
  room().On(gang_, [&] {
    game::EventManager::onLogMessage().Subscribe([&](const game::kz_LogInfo& l) { own.push_back(l); });
  });
  for (int d = 0; d < 3; ++d) EXPECT_FALSE(TimerShown(d) || LabelShown(d)) << "device " << d;

  Near();
  EXPECT_EQ(room().On(police_, [&] { return Pursuit(police_)->Timer->timeText->text(); }), "0:05");
  EXPECT_FALSE(LabelShown(police_));
  for (int d : {gang_, third_}) EXPECT_FALSE(TimerShown(d)) << "device " << d;
  EXPECT_FALSE(LabelShown(third_));
  // The timer counts whole seconds from its start: half a second clear of the second tick.
  room().Run(2.5);
  EXPECT_LT(TimeLeft(police_), 4.0f);
  EXPECT_TRUE(TimerShown(police_));

  // About 7 s of contact in all, and the round trip of the bust.
  room().Run(4.5);
  EXPECT_FALSE(TimerShown(police_));
  for (int d = 0; d < 3; ++d) EXPECT_EQ(ShownOn(d, Busted()), 1) << "device " << d;
  ASSERT_EQ(own.size(), 1u);
  EXPECT_EQ(own[0].m_Message, Busted());
  EXPECT_EQ(own[0].m_Color, engine::Color::yellow);
  EXPECT_EQ(PoliceScores(), before + 1);
  EXPECT_FALSE(LabelShown(gang_));

  // The dead gangster's copy stays where it fell: no second bust comes.
  room().Run(3.0);
  for (int d = 0; d < 3; ++d) EXPECT_EQ(ShownOn(d, Busted()), 1) << "device " << d;
  EXPECT_EQ(PoliceScores(), before + 1);
}

TEST_F(PursuitScenario, LeavingStopsTheTimerAndACarChangeWindowResumesIt) {
  Near();
  room().Run(3.0);
  Apart();
  EXPECT_FALSE(TimerShown(police_));
  EXPECT_FALSE(LabelShown(gang_));
  room().Run(1.0);
  Near();
  EXPECT_FLOAT_EQ(TimeLeft(police_), 5.0f);

  // A car change announced, then out and back within the window: the same countdown goes on.
  room().Run(1.0);
  const float stood = TimeLeft(police_);
  CarStatus(true);
  BlinkGangTrigger(0.1);
  EXPECT_TRUE(TimerShown(police_));
  EXPECT_FLOAT_EQ(TimeLeft(police_), stood);

  // After the window it starts again from the full time.
  CarStatus(true);
  BlinkGangTrigger(0.6);
  EXPECT_TRUE(TimerShown(police_));
  EXPECT_FLOAT_EQ(TimeLeft(police_), 5.0f);

  // Getting out of the car ends the pursuit at once.
  CarStatus(false);
  EXPECT_FALSE(TimerShown(police_));
  EXPECT_EQ(ShownOn(police_, Busted()), 0);
}

TEST_F(PursuitScenario, AnotherDeathOrADisabledTriggerStopsThePursuit) {
  Near();
  room().Run(1.0);
  room().On(police_, [&] { PoliceTriggerOf(police_)->SetEnabled(false); });
  EXPECT_FALSE(TimerShown(police_));
  room().On(police_, [&] { PoliceTriggerOf(police_)->SetEnabled(true); });
  Apart();
  Near();

  // Shot dead on foot: the pursuit stops, no bust follows.
  room().On(police_, [&] {
    Copy(police_, gang_)->components.PlayerDamage->DoDamage(200, Actor(police_), game::DamageType::Rifle);
  });
  room().Run(1.0);
  EXPECT_FALSE(TimerShown(police_));
  EXPECT_FALSE(LabelShown(gang_));
  room().Run(6.0);
  for (int d = 0; d < 3; ++d) EXPECT_EQ(ShownOn(d, Busted()), 0) << "device " << d;
}

TEST_F(PursuitScenario, TheDangerLabelHidesWhenThePolicemanDies) {
  Near();
  room().On(gang_, [&] {
    Copy(gang_, police_)->components.PlayerDamage->DoDamage(200, Actor(gang_), game::DamageType::Rifle);
  });
  room().Run(1.0);
  EXPECT_FALSE(LabelShown(gang_));
  EXPECT_FALSE(TimerShown(police_));
}

TEST_F(PursuitScenario, AKillVolumeBustsAPlayerOnHisOwnDeviceOnly) {
  const auto [police0, gang0] = game::kz_NetExtensions::GetScores(room().Room(police_));
  // Another device's copy of him falling through does nothing.
  for (int d : {police_, third_}) {
    room().On(d, [&] { Copy(d, gang_)->transform().SetPosition({30, -25, 0}); });
  }
  room().Run(2.0);
  for (int d = 0; d < 3; ++d) EXPECT_EQ(ShownOn(d, Busted()), 0) << "device " << d;

  room().On(gang_, [&] {
    HumanPlayer* own = CopyOf(Actor(gang_));
    own->transform().SetPosition({30, -25, 0});
  });
  room().Run(2.0);
  for (int d = 0; d < 3; ++d) EXPECT_EQ(ShownOn(d, Busted()), 1) << "device " << d;
  const auto [police1, gang1] = game::kz_NetExtensions::GetScores(room().Room(police_));
  EXPECT_EQ(police1 - police0, 1);
  EXPECT_EQ(gang1 - gang0, 0);
}

}  // namespace
}  // namespace match_test
