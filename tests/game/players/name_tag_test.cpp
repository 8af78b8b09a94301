// Name tags and the bot on one device in an offline room: the tag's size, height and hiding by
// distance, the gang mark by viewer and player team, the health bar, the tag's life with its
// component and the player's death, and the bot seated, busted and announced busted in a
// fixture car that records its calls.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/template.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "game/foundation/event_manager.h"
#include "game/match/kz_game_controller.h"
#include "game/match/kz_net_extensions.h"
#include "game/match/kz_ui_manager.h"
#include "game/players/bot_car.h"
#include "game/players/kz_draw_name.h"
#include "game/players/kz_player_animator.h"
#include "game/players/kz_player_damage.h"
#include "game/players/mock_player.h"
#include "tests/game/players/player_fixture.h"

namespace players_test {
namespace {

using game::kz_DrawName;
using game::Team;

// A car that records what its bot asks of it.
class RecordingCar : public game::BotCar {
  BC_COMPONENT(RecordingCar, game::BotCar)

 public:
  // Stays null until the bot asks for a seat, so a null here after the seating time means that the
  // bot was refused.
  game::Player* seated = nullptr;
  int enters = 0;
  // One entry per OnExit call, holding its byDeath flag, so a single comparison checks both the
  // number of exits and their kind.
  std::vector<bool> exits;
  std::vector<float> refuels;
  bool driverLeft = false;

  void SetPlayerToSeat(game::Player* driver) override { seated = driver; }
  void OnEnter() override { ++enters; }
  void OnExit(bool byDeath) override { exits.push_back(byDeath); }
  void Refuel(float amount, bool withSound) override {
    // Only silent refuels are kept. A refuel with sound leaves the list unchanged, so comparing it
    // with {1.0f} also proves that the call was made without sound.
    if (!withSound) refuels.push_back(amount);
  }
  bool DriverLeftAnnounced() const override { return driverLeft; }
};

// The AI driver's place on the car.
class FakeDriver : public engine::Behaviour {
  // It has no behaviour of its own: the tests read only its enabled flag, and whether the bot
  // still refers to it.
  BC_COMPONENT(FakeDriver, engine::Behaviour)
};

// Hears the match controller's "GameOver" beside it.
class GameOverSpy : public engine::Behaviour {
  BC_COMPONENT(GameOverSpy, engine::Behaviour)

 public:
  std::vector<int> losers;
  // The byte is widened to int so that the list compares directly with
  // static_cast<int>(Team::Gang).
  void GameOver(std::uint8_t team) { losers.push_back(team); }
  static void RegisterMethods(engine::MethodBuilder<GameOverSpy>& m) {
    // The call arrives by name, so both the string and the byte argument type have to match what
    // the sender uses. With either one different, the list would stay empty.
    m.Method(engine::CallName<std::uint8_t>{"GameOver"}, &GameOverSpy::GameOver);
  }
};

// Builds the scene that a tag needs on top of the offline yard: a HUD with a world-space canvas, a
// match controller with a spy on the same object, and a camera handed to that controller. Tests
// then create players, move the camera with LookFrom and read the tag after the frame has run.
class NameTagTest : public OfflineYardTest {
 protected:
  NameTagTest() {
    GameObject* hudObject = GameObject::Create("HUD");
    engine::ui::RectOf(*hudObject);
    hudObject->AddComponent<engine::ui::Canvas>();
    auto* hud = hudObject->AddComponent<game::kz_UIManager>();
    GameObject* world = GameObject::Create("WorldCanvas");
    engine::ui::RectOf(*world);
    hud->WorldCanvas = world->AddComponent<engine::ui::Canvas>();
    hud->WorldCanvas->SetRenderMode(engine::ui::RenderMode::WorldSpace);
    // Tags are parented to this canvas, which starts out empty, so its child count is the number
    // of tags.
    canvas = world;

    GameObject* controllerObject = GameObject::Create("GameController");
    controllerObject->AddComponent<engine::net::NetView>();
    spy = controllerObject->AddComponent<GameOverSpy>();
    controller = controllerObject->AddComponent<game::kz_GameController>();
    GameObject* eye = GameObject::Create("Eye");
    camera = eye->AddComponent<engine::render::Camera>();
    controller->SetCameraRendered(camera);
    // Lets the HUD, controller and camera go through their first frames before a test creates a
    // player.
    Frames(2);
  }

  // A copy made outside the network (a remote one) of team `team`, its tag started.
  game::HumanPlayer* RemoteOf(Team team, Vector3 at = {0, 0, 0}) {
    // Instantiated directly and not through Client::Create, so the copy is not the local player's.
    GameObject* go = engine::Instantiate(engine::TemplateRef("MPlayer3"), at, Quaternion::identity);
    auto* p = go->GetComponent<game::HumanPlayer>();
    // Set before the first frame, so the tag already has the team when it starts.
    p->team = team;
    Frames(2);
    return p;
  }
  static kz_DrawName& Tag(game::HumanPlayer& p) { return *p.components.DrawName; }
  int Tags() const { return static_cast<int>(canvas->transform().childCount()); }
  // Puts the camera `d` m behind the tag's target and runs one frame.
  void LookFrom(kz_DrawName& tag, float d) {
    // The offset is along world z alone, so the distance is exactly d whatever the camera's
    // rotation. The tilt of 10 and 20 degrees is there so that a tag left unrotated fails the
    // rotation check.
    camera->transform().SetPositionAndRotation(tag.Target->position() + Vector3{0, 0, -d},
                                               Quaternion::Euler(10, 20, 0));
    Frames(1);
  }

  GameObject* canvas = nullptr;
  GameOverSpy* spy = nullptr;
  game::kz_GameController* controller = nullptr;
  engine::render::Camera* camera = nullptr;
};

TEST_F(NameTagTest, TheTagGrowsRisesAndHidesWithDistance) {
  game::HumanPlayer* p = RemoteOf(Team::Police);
  // With the character controller off it cannot move the copy, so the target stays where LookFrom
  // measured from.
  p->components.CharacterController->SetEnabled(false);
  kz_DrawName& tag = Tag(*p);
  ASSERT_TRUE(tag.cacheUI);
  struct Case {
    float distance;
    float scale;
    bool shown;
  };
  // Up to 80 m the scale is 0.015 times the distance: 10 m gives 0.15 and 50 m gives 0.75. It is
  // 1.2 at 80 m and still 1.2 at 120 m, which shows the cap. 151 m is hidden, and 120 m comes
  // after it to show that a hidden tag returns.
  const Case cases[] = {{10, 0.15f, true}, {50, 0.75f, true}, {80, 1.2f, true}, {151, 0, false}, {120, 1.2f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE("distance " + std::to_string(c.distance));
    LookFrom(tag, c.distance);
    EXPECT_EQ(tag.background->enabled(), c.shown);
    EXPECT_EQ(tag.m_Text->enabled(), c.shown);
    EXPECT_EQ(tag.HealthBar->enabled(), c.shown);
    // The scale of 0 in the hidden row is a filler and is not compared.
    if (!c.shown) continue;
    EXPECT_NEAR(tag.m_Transform->localScale().x, c.scale, 1e-4f);
    // The height follows the scale: 2.15 m above the target at 10 m, and 3.2 m once the scale is
    // capped.
    EXPECT_NEAR(tag.m_Transform->position().y - tag.Target->position().y, c.scale + 2.0f, 1e-4f);
    // The tag copies the camera's rotation instead of turning towards its position, so it lies
    // parallel to the screen.
    EXPECT_TRUE(tag.m_Transform->rotation() == camera->transform().rotation());
  }

  // The name is the object's, as typed: markup stays text.
  p->gameObject().SetName("<b>x</b>");
  // The rename comes after the tag's start, so this passes only if the text is refreshed while the
  // tag is running.
  LookFrom(tag, 10);
  EXPECT_EQ(tag.m_Text->text(), "<b>x</b>");
  EXPECT_FALSE(tag.m_Text->supportRichText());
}

TEST_F(NameTagTest, OnlyAPoliceViewerSeesTheMarkOverAGangster) {
  struct Case {
    Team viewer, player;
    bool mark;
  };
  const Case cases[] = {{Team::Police, Team::Gang, true},
                        {Team::Police, Team::Police, false},
                        {Team::Gang, Team::Gang, false},
                        {Team::Gang, Team::Police, false}};
  for (const Case& c : cases) {
    // The viewer's team is written before the copy exists, so each case starts its tag with both
    // teams known.
    WriteChoice(0, c.viewer);
    Frames(1);
    game::HumanPlayer* p = RemoteOf(c.player);
    kz_DrawName& tag = Tag(*p);
    LookFrom(tag, 10);
    ASSERT_TRUE(tag.mark);
    EXPECT_EQ(tag.mark->gameObject().activeSelf(), c.mark)
        << "viewer " << static_cast<int>(c.viewer) << ", player " << static_cast<int>(c.player);
    // Each case removes its copy and runs a frame, so the next one starts without an old tag on
    // the canvas.
    engine::Destroy(p->gameObject());
    Frames(1);
  }

  // A quick-play joiner receives the others' copies before his spawn picks his team: their tags
  // follow the choice.
  WriteChoice(0, Team::Default);
  Frames(1);
  game::HumanPlayer* gangster = RemoteOf(Team::Gang);
  LookFrom(Tag(*gangster), 10);
  EXPECT_FALSE(Tag(*gangster).mark->gameObject().activeSelf());
  WriteChoice(0, Team::Police);
  // The camera isn't moved and the copy isn't made again: the change of the viewer's team alone
  // has to bring up the mark.
  Frames(2);
  EXPECT_TRUE(Tag(*gangster).mark->gameObject().activeSelf());
  // An active object with a disabled graphic would still draw nothing, so both flags are checked.
  EXPECT_TRUE(Tag(*gangster).mark->enabled());
}

TEST_F(NameTagTest, TheBarIsTheHealthOnFoot) {
  WriteChoice(0, Team::Police);
  game::HumanPlayer* p = CreatePlayer({0, 0, 0}, 3);
  Frames(2);
  kz_DrawName& tag = Tag(*p);
  LookFrom(tag, 10);
  EXPECT_FLOAT_EQ(tag.HealthBar->fillAmount(), 1.0f);
  EXPECT_TRUE(tag.HealthBar->color() == tag.playerBarColor);
  // Health is full at 100, so 30 damage leaves 70 / 100 = 0.7 of the bar.
  p->components.PlayerDamage->DoDamage(30, -1, game::DamageType::NoType);
  LookFrom(tag, 10);
  EXPECT_NEAR(tag.HealthBar->fillAmount(), 0.7f, 1e-6f);
}

TEST_F(NameTagTest, TheTagLivesWithItsComponentAndHidesAtTheOwnDeath) {
  WriteChoice(0, Team::Police);
  game::HumanPlayer* own = CreatePlayer({0, 0, 0}, 3);
  Frames(2);
  game::HumanPlayer* a = RemoteOf(Team::Gang, {3, 0, 0});
  game::HumanPlayer* b = RemoteOf(Team::Gang, {-3, 0, 0});
  game::HumanPlayer* c = RemoteOf(Team::Gang, {0, 0, 3});
  // The own tag and three remote ones.
  EXPECT_EQ(Tags(), 4);

  // The local death hides the own tag only.
  game::EventManager::OnLocalPlayerDeath(false);
  EXPECT_FALSE(Tag(*own).cacheUI->activeSelf());
  EXPECT_TRUE(Tag(*a).cacheUI->activeSelf());

  // A remote death takes the tag and the component; disabling or destroying does the same.
  a->OnDeath();
  // The component is disabled within OnDeath itself, before another frame runs.
  EXPECT_FALSE(Tag(*a).enabled());
  Tag(*b).SetEnabled(false);
  engine::Destroy(c->gameObject());
  // Destroyed objects leave the canvas by the end of a frame, so the count is read only after one.
  Frames(1);
  // The one left is the own tag, which is inactive but still a child of the canvas.
  EXPECT_EQ(Tags(), 1);
  EXPECT_FALSE(Tag(*a).cacheUI);
  EXPECT_FALSE(Tag(*b).cacheUI);
}

// A bot in a recording car, with a gang body and a name tag.
struct Bot {
  // Plain pointers into the scene. A test that outlives the bot follows its object through an
  // engine::Ref instead, which reads as null once the object is destroyed.
  RecordingCar* car = nullptr;
  FakeDriver* driver = nullptr;
  game::MockPlayer* bot = nullptr;
  kz_DrawName* tag = nullptr;
};

// Adds bots to the tag scene and collects the players announced through onRemotePlayerDeath.
class BotTest : public NameTagTest {
 protected:
  BotTest() {
    game::EventManager::onRemotePlayerDeath().Subscribe([this](game::Player* p) { deaths.push_back(p); });
  }
  static Bot MakeBot() {
    Bot b;
    GameObject* carObject = GameObject::Create("AICar");
    b.car = carObject->AddComponent<RecordingCar>();
    b.driver = carObject->AddComponent<FakeDriver>();
    // Starts disabled, so finding it enabled later shows that the bot switched it on when it took
    // the seat.
    b.driver->SetEnabled(false);
    GameObject* botObject = GameObject::Create("Bot");
    // The bot hangs under the car while the driver component sits on the car itself, so removing
    // the bot leaves both car and driver readable.
    botObject->transform().SetParent(&carObject->transform(), false);
    engine::InstantiateOptions options;
    options.parent = &botObject->transform();
    options.keepWorld = false;
    GameObject* body = engine::Instantiate(engine::TemplateRef("Players/BotBody_Gang"), options);
    b.bot = botObject->AddComponent<game::MockPlayer>();
    b.bot->team = Team::Gang;
    // The bot's links are filled in before any frame runs, so they are in place when its start
    // looks for them.
    b.bot->Car = b.car;
    b.bot->AIController = b.driver;
    b.bot->animator = body->GetComponent<game::kz_PlayerAnimator>();
    b.tag = botObject->AddComponent<kz_DrawName>();
    b.tag->Target = &botObject->transform();
    b.tag->UIPrefab = engine::TemplateRef("NameTag");
    return b;
  }
  // Runs frames of 0.02 s for `seconds`.
  void Seconds(double seconds) { Frames(static_cast<int>(seconds / 0.02 + 0.5)); }
  // Reads the score from the room, where it carries over between cases, so callers compare
  // differences.
  int Points(Team team) {
    const auto [police, gang] = game::kz_NetExtensions::GetScores(Client::Current().room());
    return team == Team::Police ? police : gang;
  }

  std::vector<game::Player*> deaths;
};

TEST_F(BotTest, TheBotTakesTheSeatASecondAfterItsStart) {
  Bot b = MakeBot();
  Frames(2);
  EXPECT_EQ(b.bot->animator->ModelId(), 0);
  LookFrom(*b.tag, 10);
  EXPECT_EQ(b.tag->m_Text->text(), b.tag->mockName());
  EXPECT_EQ(b.tag->mockName().rfind("Guest(", 0), 0u);
  // Taken before the seat is given, as the base for the 0.33 m rise checked below.
  const float y = b.bot->transform().position().y;
  // With the three frames already run this makes 48 frames, or 0.96 s, just short of the second.
  // The next 0.2 s brings it to 1.16 s.
  Seconds(0.9);
  EXPECT_EQ(b.car->enters, 0);
  Seconds(0.2);
  EXPECT_EQ(b.car->seated, b.bot);
  EXPECT_EQ(b.car->enters, 1);
  EXPECT_NEAR(b.bot->transform().position().y - y, 0.33f, 1e-5f);
  EXPECT_EQ(b.bot->animator->ModelAnimator()->GetInteger("Vehicle"), 2);
  EXPECT_TRUE(b.driver->enabled());
  EXPECT_EQ(b.car->refuels, std::vector<float>{1.0f});
  EXPECT_TRUE(b.bot->IsInsideVehicle());
}

TEST_F(BotTest, ABustScoresWhereItHappensAndAnAnnouncedOneOnlyEndsTheBot) {
  // Nobody of Gang is in the room, so the end check for Gang sends "GameOver".
  WriteChoice(0, Team::Police);
  Frames(1);
  struct Case {
    bool here;
    int points;
    std::vector<int> losers;
  };
  // Both ways kill the bot and announce its death, but only the bust made here adds a point for
  // Police and triggers the end check.
  const Case cases[] = {{true, 1, {static_cast<int>(Team::Gang)}}, {false, 0, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.here ? "busted here" : "busted by the announcement");
    Bot b = MakeBot();
    Seconds(1.1);
    ASSERT_EQ(b.car->enters, 1);
    // The lists span both cases, and the second case expects no losers, so what the first one left
    // has to go.
    deaths.clear();
    spy->losers.clear();
    // The first case has already raised the score, so the second starts from 1 and must add 0.
    const int before = Points(Team::Police);
    engine::Ref<GameObject> botObject = &b.bot->gameObject();
    if (c.here) {
      b.bot->Busted(7, game::DamageType::Car);
    } else {
      b.bot->BustedByAnnouncement();
    }
    Frames(2);
    EXPECT_TRUE(b.bot->IsDead());
    EXPECT_FALSE(b.bot->IsInsideVehicle());
    EXPECT_FALSE(b.bot->AIController);
    // One exit, flagged as not by death, although the bot is dead afterwards.
    EXPECT_EQ(b.car->exits, std::vector<bool>{false});
    EXPECT_TRUE(b.bot->animator->isDeath);
    EXPECT_EQ(deaths, std::vector<game::Player*>{b.bot});
    EXPECT_EQ(spy->losers, c.losers);
    EXPECT_EQ(Points(Team::Police) - before, c.points);
    // Two frames and 4.8 s make 4.84 s, when the body is still there. Another 0.3 s makes 5.14 s,
    // when it is gone, so the removal falls about five seconds after the bust.
    Seconds(4.8);
    EXPECT_TRUE(botObject);
    Seconds(0.3);
    EXPECT_FALSE(botObject);
  }
}

TEST_F(BotTest, ACarWhoseDriverLeftKeepsTheBotOut) {
  Bot b = MakeBot();
  // Set before the first frame, so the bot finds the driver gone when its seating time comes.
  b.car->driverLeft = true;
  engine::Ref<GameObject> botObject = &b.bot->gameObject();
  // 55 frames, past the one-second mark at which a bot would otherwise be seated.
  Seconds(1.1);
  EXPECT_EQ(b.car->enters, 0);
  EXPECT_EQ(b.car->seated, nullptr);
  EXPECT_FALSE(b.driver->enabled());
  // A bot that is refused its seat is removed, not left standing in the car.
  EXPECT_FALSE(botObject);
}

}  // namespace
}  // namespace players_test
