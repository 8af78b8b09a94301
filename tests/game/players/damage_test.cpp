// Damage, death and respawn on one device in an offline room: the health arithmetic, one death
// per copy, the kill-feed line, the death panel and the lives, the red flash, and the run-over
// sensor's fall on the owner's copy and on a copy that no member owns (a remote one).

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/device.h"
#include "engine/core/template.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "game/foundation/event_manager.h"
#include "game/match/kz_log_info.h"
#include "game/match/kz_net_extensions.h"
#include "game/players/damage_trigger.h"
#include "game/players/kz_player_damage.h"
#include "game/players/kz_player_ui.h"
#include "game/players/player_seat_state.h"
#include "game/players/qek_player_behaviour.h"
#include "game/players/third_person_body.h"
#include "tests/game/players/player_fixture.h"

namespace players_test {
namespace {

using game::DamageType;
using game::kz_PlayerDamage;

// A player panel like the level's: flash group, hidden death panel, two texts.
game::kz_PlayerUI* MakePanel() {
  GameObject* root = GameObject::Create("PlayerPanel");
  auto* panel = root->AddComponent<game::kz_PlayerUI>();
  GameObject* flash = GameObject::Create("DamageFlash");
  flash->transform().SetParent(&root->transform(), false);
  panel->DamageAlpha = flash->AddComponent<engine::ui::CanvasGroup>();
  // The flash starts clear, so redness seen later in a test can only have come from a hit.
  panel->DamageAlpha->SetAlpha(0.0f);
  GameObject* death = GameObject::Create("DeathUI");
  death->transform().SetParent(&root->transform(), false);
  panel->DeathUI = death;
  GameObject* lives = GameObject::Create("LivesText");
  // Both texts hang under the death panel, so they are shown and hidden with it and need no
  // switching of their own.
  lives->transform().SetParent(&death->transform(), false);
  panel->LivesText = lives->AddComponent<engine::ui::Text>();
  GameObject* count = GameObject::Create("RespawnCountText");
  count->transform().SetParent(&death->transform(), false);
  panel->RespawnCountText = count->AddComponent<engine::ui::Text>();
  // The panel has to start hidden, otherwise the later check that a death shows it would pass
  // without anything having happened.
  death->SetActive(false);
  return panel;
}

// A seat state whose player drives.
class DrivingSeat : public game::PlayerSeatState {
  BC_COMPONENT(DrivingSeat, game::PlayerSeatState)

 public:
  // The answer is fixed, so adding this component and pointing playerCar at it is enough to make a
  // player count as driving, with no car in the scene.
  bool IsDriving() const override { return true; }
};

class DamageTest : public OfflineYardTest {
 protected:
  // The team is chosen before a test creates its player. The car-kill test relies on it when it
  // expects Police as the victim's team.
  DamageTest() { WriteChoice(0, game::Team::Police); }

  // The owner's copy, with the test panel as its HUD.
  game::HumanPlayer* Owner() {
    game::HumanPlayer* p = CreatePlayer({0, 0, 0}, 3);
    Frames(2);
    // The panel is assigned after the two frames, so nothing done during the copy's first frames
    // can replace it.
    p->components.PlayerDamage->playerUI = panel;
    return p;
  }
  // A copy that no room member owns: a remote one.
  game::HumanPlayer* Remote() {
    // Instantiating the template directly, instead of going through CreatePlayer, is what leaves
    // the copy without an owner. Two calls in one test put both copies at the same spot.
    GameObject* go = engine::Instantiate(engine::TemplateRef("MPlayer3"), Vector3{4, 2, 0}, Quaternion::identity);
    Frames(2);
    return go->GetComponent<game::HumanPlayer>();
  }
  static kz_PlayerDamage& Damage(game::HumanPlayer& p) { return *p.components.PlayerDamage; }
  // Lives are read from the room member and not from a player copy, so the count carries on when a
  // test destroys one copy and creates another.
  int Lives() { return game::kz_NetExtensions::GetLives(Client::Current().LocalPlayer()); }
  void SetLives(int n) {
    game::kz_NetExtensions::SendLives(Client::Current().LocalPlayer(), n);
    Frames(1);
  }

  // Members are initialised after the base fixture and before the constructor body, so the device
  // is already running when the panel's objects are created. Every Owner() in a test shares this
  // one panel.
  game::kz_PlayerUI* panel = MakePanel();
};

TEST_F(DamageTest, HealthIsClampedAndZeroIsDeath) {
  struct Row {
    int before, damage, after;
    bool dead;
  };
  // Health stays within 0 to 100 and damage may be negative: 50 - (-80) is 130, cut to 100. The
  // last row guards the arithmetic itself, since 1 minus the lowest int is 2147483649, which does
  // not fit in a 32-bit int and must still end at 100 instead of wrapping to a death.
  const Row rows[] = {{20, 30, 0, true},
                      {20, 20, 0, true},
                      {20, 19, 1, false},
                      {50, -80, 100, false},
                      {100, std::numeric_limits<int>::max(), 0, true},
                      {1, std::numeric_limits<int>::min(), 100, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.before) + " - " + std::to_string(row.damage));
    game::HumanPlayer* p = Owner();
    Damage(*p).health = row.before;
    // Calling the message handler directly applies the damage at once, so the checks follow
    // without running a frame.
    Damage(*p).RpcDoDamage(row.damage, 0, -1);
    EXPECT_EQ(Damage(*p).health, row.after);
    EXPECT_EQ(Damage(*p).IsDead(), row.dead);
    // Each row needs a fresh copy, because one that has died no longer takes damage or healing.
    engine::Destroy(p->gameObject());
    Frames(1);
  }
}

TEST_F(DamageTest, TwoLethalMessagesGiveOneDeathAndADeadCopySendsNothing) {
  SetLives(3);
  std::vector<std::string> lines;
  game::EventManager::onLogMessage().Subscribe([&](const game::kz_LogInfo& l) { lines.push_back(l.m_Message); });
  int localDeaths = 0;
  game::EventManager::onLocalPlayerDeath().Subscribe([&](bool) { ++localDeaths; });
  game::HumanPlayer* p = Owner();
  // Two lethal hits go out with no frame between them. Handling both as deaths would raise
  // localDeaths to 2, post a second line and take lives from 3 to 1 instead of 2.
  Damage(*p).DoDamage(100, -1, DamageType::NoType);
  Damage(*p).DoDamage(100, -1, DamageType::NoType);
  Frames(2);
  EXPECT_EQ(localDeaths, 1);
  EXPECT_EQ(lines, std::vector<std::string>{"solo Busted"});
  EXPECT_EQ(Lives(), 2);
  EXPECT_TRUE(Damage(*p).DoDamage(1, -1, DamageType::NoType));
  // Were a dead copy still handling messages, this negative damage would bring it back at 0 + 50 =
  // 50 health.
  Damage(*p).RpcDoDamage(-50, 0, -1);
  EXPECT_EQ(Damage(*p).health, 0);
  EXPECT_EQ(localDeaths, 1);
}

TEST_F(DamageTest, HazardsSpareADriverButABustStillKillsHim) {
  game::HumanPlayer* p = Owner();
  // Going through the interface exercises the overloads a hazard calls, with the damager and the
  // cause left out or given. The first two hits add up: 100 - 30 - 5 = 65.
  game::IDamageable& hazard = Damage(*p);
  hazard.Damage(30);
  hazard.Damage(5, -1);
  Frames(1);
  EXPECT_EQ(Damage(*p).health, 65);
  // The seat is added after the first hits, so the same copy shows both cases. If driving did not
  // spare him, the next hit would leave 35.
  Damage(*p).playerCar = p->gameObject().AddComponent<DrivingSeat>();
  hazard.Damage(30, -1, DamageType::Bomb);
  Frames(1);
  EXPECT_EQ(Damage(*p).health, 65);
  // He is still driving here, so a bust must not go through the check that spares drivers from
  // hazards.
  p->Busted();
  Frames(1);
  EXPECT_TRUE(Damage(*p).IsDead());
}

TEST_F(DamageTest, TheKillFeedLineNamesKillerVictimAndCause) {
  const std::string killer = "K";
  struct Row {
    const std::string* killer;
    DamageType cause;
    const char* line;
  };
  // A null killer selects the "Busted" form, and NoType drops the "by" part from it. The table
  // stores a pointer so that "no killer" differs from a killer with an empty name.
  const Row rows[] = {{&killer, DamageType::Rifle, "K Kill V by Rifle"},
                      {nullptr, DamageType::NoType, "V Busted"},
                      {nullptr, DamageType::Pistol, "V Busted by Pistol"},
                      {nullptr, DamageType::Car, "V Busted by Car"},
                      {&killer, DamageType::Bat, "K Kill V by Bat"}};
  for (const Row& row : rows) EXPECT_EQ(kz_PlayerDamage::DeathLine("V", row.killer, row.cause), row.line);

  // Posted in yellow to the whole room; a damager who is no member gives the busted form.
  std::vector<game::kz_LogInfo> lines;
  game::EventManager::onLogMessage().Subscribe([&](const game::kz_LogInfo& l) { lines.push_back(l); });
  game::HumanPlayer* p = Owner();
  Damage(*p).RpcDoDamage(100, static_cast<std::uint8_t>(DamageType::Grenade), 42);
  // This has to be an ASSERT, because the checks below index the first entry.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].m_Message, "solo Busted by Grenade");
  EXPECT_EQ(lines[0].m_Color, engine::Color::yellow);
  EXPECT_FALSE(lines[0].isLocalMessage);
}

TEST_F(DamageTest, TheKillersDeviceIsCreditedAndACarKillNamesTheVictimsTeam) {
  int kills = 0;
  std::vector<game::Team> byCar;
  game::EventManager::onKillRemote().Subscribe([&] { ++kills; });
  game::EventManager::onKillOtherByCar().Subscribe([&](game::Team t) { byCar.push_back(t); });
  const int me = Client::Current().localActor();
  struct Row {
    int damager;
    DamageType cause;
    int kills;
    std::size_t byCar;
  };
  // The expected counts are running totals over the rows. The local member is both victim and
  // killer: his rifle kill gives 1 and 0, his car kill 2 and 1, and a car death with no damager
  // leaves both unchanged, so neither event fires without the local member as damager.
  for (const Row& row : {Row{me, DamageType::Rifle, 1, 0}, Row{me, DamageType::Car, 2, 1}, Row{-1, DamageType::Car, 2, 1}}) {
    game::HumanPlayer* p = Owner();
    Damage(*p).RpcDoDamage(100, static_cast<std::uint8_t>(row.cause), row.damager);
    EXPECT_EQ(kills, row.kills);
    ASSERT_EQ(byCar.size(), row.byCar);
    engine::Destroy(p->gameObject());
    Frames(1);
  }
  EXPECT_EQ(byCar[0], game::Team::Police);
}

TEST_F(DamageTest, PanelTexts) {
  struct Row {
    float t;
    const char* text;
  };
  // One decimal, rounded: 6.96 gives 7.0 and 0.04 gives 0.0. The value 3.25 is exact in binary and
  // so a true tie, which must go up to 3.3, whereas rounding half to even would give 3.2.
  for (const Row& row : {Row{6.96f, "7.0"}, Row{0.04f, "0.0"}, Row{3.25f, "3.3"}}) {
    panel->UpdateRespawnText(row.t);
    EXPECT_EQ(panel->RespawnCountText->text(), row.text);
  }
  panel->SetLivesText(0);
  EXPECT_EQ(panel->LivesText->text(), "<color=red>BUSTED</color>\n<color=yellow>LIVES 0</color>\nGhostMode in");
  panel->SetLivesText(2);
  EXPECT_EQ(panel->LivesText->text(), "<color=red>BUSTED</color>\n<color=yellow>LIVES 2</color>\nRespawn in");
}

TEST_F(DamageTest, ADeathWithLivesCountsDownOnGameTimeAndALastDeathMakesASpectator) {
  struct Row {
    int lives;
    double timeScale;
    const char* wording;
    int livesAfter;
    bool dead;
  };
  // The panel shows the lives held before the death is charged, so the first row reads LIVES 3
  // while the stored count is already 2. With none left the count stays at 0 and does not go
  // negative.
  for (const Row& row : {Row{3, 1.0, "LIVES 3</color>\nRespawn", 2, false}, Row{0, 0.5, "LIVES 0</color>\nGhostMode", 0, true}}) {
    SCOPED_TRACE(row.lives);
    SetLives(row.lives);
    game::HumanPlayer* p = Owner();
    device().time().SetTimeScale(row.timeScale);
    Damage(*p).RpcDoDamage(100, 0, -1);
    Frames(1);
    EXPECT_NE(panel->LivesText->text().find(row.wording), std::string::npos) << panel->LivesText->text();
    EXPECT_EQ(Lives(), row.livesAfter);
    // This flag belongs to the member and means he is out of lives. It stays false after a death
    // that will be followed by a respawn, even though that copy's health reached zero.
    EXPECT_EQ(game::kz_NetExtensions::GetDead(Client::Current().LocalPlayer()), row.dead);
    EXPECT_TRUE(panel->DeathUI->activeSelf());
    EXPECT_FALSE(p->FPSObject->gameObject().activeSelf());
    // 7 s of game time: real seconds divided by the scale.
    const double real = 7.0 / row.timeScale;
    // With frames of 0.02 s, scale 1 runs about 340 frames (6.8 s) and then 20 more (7.2 s), while
    // scale 0.5 runs about 690 (13.8 s) and then 20 more (14.2 s). The panel must close between
    // the two checks, which a countdown on real time would fail in the second row.
    Frames(static_cast<int>((real - 0.2) / 0.02));
    EXPECT_TRUE(panel->DeathUI->activeSelf());
    Frames(static_cast<int>(0.4 / 0.02));
    EXPECT_FALSE(panel->DeathUI->activeSelf());
    device().time().SetTimeScale(1.0);
  }
}

TEST_F(DamageTest, TheFlashRisesHoldsAndFallsAndAHitInTheHoldKeepsItRed) {
  const double dt = 1.0 / 60.0;
  // One frame at this step comes first, so the frame time in force when OnDamage is called is
  // already 1/60 s.
  Frames(1, dt);
  auto alpha = [&] { return panel->DamageAlpha->alpha(); };
  panel->OnDamage();
  Frames(4, dt);
  // Four frames have run, yet the rise stands at five steps, 35/60 or about 0.583.
  EXPECT_NEAR(alpha(), 5.0f * 7.0f / 60.0f, 1e-3f);  // 7 per second
  Frames(6, dt);
  EXPECT_FLOAT_EQ(alpha(), 1.0f);
  Frames(60, dt);  // 1.2 s in: the hold
  EXPECT_FLOAT_EQ(alpha(), 1.0f);
  panel->OnDamage();
  Frames(120, dt);  // 3.2 s in, 2 s after the second hit
  EXPECT_FLOAT_EQ(alpha(), 1.0f);
  Frames(30, dt);  // half a second of falling at 1 per second
  // The tolerance of 0.05 is three frames of falling, which allows for the exact frame on which
  // the hold ends.
  EXPECT_NEAR(alpha(), 0.5f, 0.05f);
  Frames(40, dt);
  EXPECT_FLOAT_EQ(alpha(), 0.0f);
}

TEST_F(DamageTest, ARunOverRagdollsAtOnceAndARemoteCopyStandsUpUnlessHeDied) {
  auto ragdolled = [](game::HumanPlayer& p) {
    // A ragdolled body is recognised by its model having been detached from the player. A model of
    // another type counts as not ragdolled.
    auto* body = dynamic_cast<game::Qek_ThirdPersonModernPlayerModel*>(p.components.behaviour->thirdPersonPlayerModel.get());
    return body != nullptr && body->transform().parent() == nullptr;
  };
  game::HumanPlayer* remote = Remote();
  game::HumanPlayer* dying = Remote();
  ASSERT_FALSE(remote->IsLocal());
  for (game::HumanPlayer* p : {remote, dying}) {
    // The controller is moved off zero first, otherwise the check that the run-over resets it
    // would pass even if nothing did.
    p->components.RagdollController->transform().SetLocalPosition({0, 0.3f, 0});
    p->components.DamageTrigger->RunOver(26.0f, -1);
    EXPECT_EQ(p->components.RagdollController->transform().localPosition(), Vector3::zero);
    EXPECT_FALSE(p->components.CharacterController->enabled());
    EXPECT_TRUE(ragdolled(*p));
  }
  // The run-over alone does not kill a remote copy, so the death arrives as a separate message
  // while he is lying down.
  Damage(*dying).RpcDoDamage(game::DamageTrigger::KillDamage, static_cast<std::uint8_t>(DamageType::Car), -1);
  // 3.9 s is 195 frames and the body is still down. Ten more make 4.1 s, so standing up falls
  // between the two, and the death must have cancelled it for the other copy.
  Frames(static_cast<int>(3.9 / 0.02));
  EXPECT_TRUE(ragdolled(*remote));
  Frames(10);
  EXPECT_FALSE(ragdolled(*remote));
  EXPECT_TRUE(remote->components.CharacterController->enabled());
  EXPECT_TRUE(ragdolled(*dying));
  EXPECT_FALSE(dying->components.CharacterController->enabled());

  // Too slow: nothing. On the owner's copy the fall is the kill, by the car.
  game::HumanPlayer* owner = Owner();
  // A speed of exactly 25 is still too slow, while 26 above was enough.
  owner->components.DamageTrigger->RunOver(25.0f, -1);
  EXPECT_TRUE(owner->components.CharacterController->enabled());
  std::vector<std::string> lines;
  // Subscribing only now keeps the earlier remote death out of the list.
  game::EventManager::onLogMessage().Subscribe([&](const game::kz_LogInfo& l) { lines.push_back(l.m_Message); });
  owner->components.DamageTrigger->RunOver(30.0f, -1);
  Frames(2);
  EXPECT_TRUE(Damage(*owner).IsDead());
  EXPECT_EQ(lines, std::vector<std::string>{"solo Busted by Car"});
}

}  // namespace
}  // namespace players_test
