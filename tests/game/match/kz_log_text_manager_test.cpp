// The kill feed on one device: the row limit, the fade and its hand-back, the warning for a
// row not in the list, rows without fade, the feed after a disable and enable, and what a
// received line may carry.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/net/settings.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "game/foundation/event_manager.h"
#include "game/match/kz_log_info.h"
#include "game/match/kz_log_text_manager.h"
#include "game/match/kz_ui_manager.h"
#include "tests/support/device_fixture.h"

namespace match_test {
namespace {

using engine::GameObject;
using game::kz_LogInfo;
using game::kz_LogText;
using game::kz_LogTextManager;

// A HUD with the feed panel and its row, and the feed on the "GameController" object.
std::shared_ptr<engine::AppContent> FeedContent() {
  auto content = std::make_shared<engine::AppContent>();
  engine::net::RegisterNetContent(*content);
  // The builder leaves the scene with two roots, the HUD and the controller. The feed is given no
  // direct reference to the HUD. The panel and the row template are set on kz_UIManager, so both
  // fields must be filled before a line is raised.
  content->AddScene("Feed", [] {
    GameObject* hud = GameObject::Create("HUD");
    auto* manager = hud->AddComponent<game::kz_UIManager>();
    GameObject* panel = GameObject::Create("LogWindowPanel");
    panel->transform().SetParent(&hud->transform(), false);
    manager->LogWindowPanel = &panel->transform();
    GameObject* row = GameObject::Create("LogRow");
    row->transform().SetParent(&hud->transform(), false);
    row->AddComponent<engine::ui::CanvasGroup>();
    auto* text = row->AddComponent<kz_LogText>();
    // The first letter picks the field, so "SenderText" fills SenderText and the other name fills
    // MsnText. A third name in this list would overwrite MsnText.
    for (const char* name : {"SenderText", "MsnText"}) {
      GameObject* child = GameObject::Create(name);
      child->transform().SetParent(&row->transform(), false);
      (name[0] == 'S' ? text->SenderText : text->MsnText) = child->AddComponent<engine::ui::Text>();
    }
    // The row is a template and stays switched off. It hangs under the HUD and not under the
    // panel, so it does not count in the panel's childCount.
    row->SetActive(false);
    manager->LogUIPrefab = row;
    GameObject* controller = GameObject::Create("GameController");
    controller->SetTag("GameController");
    controller->AddComponent<kz_LogTextManager>();
  });
  return content;
}

// Loads the scene afresh for each test and runs one frame before looking up the feed, so the tests
// start with an empty list and a feed that takes events.
class KillFeed : public test_support::DeviceFixture {
 protected:
  KillFeed() {
    Start({}, FeedContent());
    engine::SceneManager::LoadScene("Feed");
    Frames(1);
    feed_ = engine::FindFirst<kz_LogTextManager>();
  }
  kz_LogTextManager& feed() { return *feed_; }
  engine::Transform& panel() { return *engine::FindFirst<game::kz_UIManager>()->LogWindowPanel; }
  // at() throws when the list is shorter than expected, so a test checks the size first wherever a
  // missing row is a possible outcome.
  kz_LogText* Row(int i) { return feed().cacheLogs.at(i)->GetComponent<kz_LogText>(); }
  std::string Message(int i) { return Row(i)->MsnText->text(); }
  // Goes through the event and not through the feed, so a test that uses it also covers the feed's
  // subscription. The flag true makes it a local line, which needs no connection.
  static void Raise(const std::string& message) { game::EventManager::OnLogMessage(kz_LogInfo(message, true)); }

 private:
  kz_LogTextManager* feed_ = nullptr;
};

TEST_F(KillFeed, TheSixthLineDestroysTheOldestRow) {
  for (int i = 1; i <= 5; ++i) Raise("line " + std::to_string(i));
  // A Ref turns false once its object is destroyed, which is how the test tells a destroyed row
  // from one that was merely taken off the list.
  const engine::Ref<GameObject> oldest = feed().cacheLogs.front();
  Raise("line 6");
  Frames(1);
  EXPECT_FALSE(oldest);
  ASSERT_EQ(feed().cacheLogs.size(), 5u);
  EXPECT_EQ(Message(0), "line 2");
  EXPECT_EQ(Message(4), "line 6");
  // Counts the objects under the panel as well, since a row dropped from cacheLogs but left in the
  // HUD would pass the size check.
  EXPECT_EQ(panel().childCount(), 5);
  // A "[Server]" line shows its sender in double brackets, in the line's colour.
  EXPECT_EQ(Row(4)->SenderText->text(), "[[Server]]");
  EXPECT_EQ(Row(4)->SenderText->color(), (engine::Color{1.0f, 1.0f, 1.0f, 0.9f}));
}

TEST_F(KillFeed, ARowFadesAfterItsTimeAndIsTakenBack) {
  Raise("fading");
  const engine::Ref<GameObject> row = feed().cacheLogs.front();
  // This plain pointer dies with the row, so it is read only before the last batch of frames.
  // After that the Ref is asked instead.
  auto* group = row->GetComponent<engine::ui::CanvasGroup>();
  // A frame is 0.02 s, so 340 frames make 6.8 s, and the later batches bring the total to 7.2 s
  // and 8.4 s. The fade must start between the first two readings and be over by the third.
  Frames(340);  // 6.8 s
  EXPECT_EQ(group->alpha(), 1.0f);
  Frames(20);  // 7.2 s
  EXPECT_LT(group->alpha(), 1.0f);
  EXPECT_GT(group->alpha(), 0.0f);
  Frames(60);  // past 8 s
  EXPECT_FALSE(row);
  EXPECT_TRUE(feed().cacheLogs.empty());
  // The fade ends by handing the row back to the list. The warning would mean that the row had
  // already left the list by then.
  EXPECT_FALSE(log().Contains(engine::LogLevel::Warning, "not in the list"));
}

TEST_F(KillFeed, WithoutFadeRowsStay) {
  // Set before the line is raised, so the row is created with the fade already off.
  feed().FadeMsnInTime = false;
  Raise("stays");
  // 600 frames are 12 s, well past the 8.4 s after which a fading row is gone.
  Frames(600);
  ASSERT_EQ(feed().cacheLogs.size(), 1u);
  EXPECT_EQ(feed().cacheLogs.front()->GetComponent<engine::ui::CanvasGroup>()->alpha(), 1.0f);
}

TEST_F(KillFeed, ARowNotInTheListWarnsWithItsName) {
  GameObject* stranger = GameObject::Create("StrayRow");
  // Called directly with an object the feed did not create, while the list is empty.
  feed().UpdateMaxList(stranger);
  EXPECT_TRUE(log().Contains(engine::LogLevel::Warning, "StrayRow is not in the list"));
  EXPECT_TRUE(stranger->activeSelf());
}

TEST_F(KillFeed, LinesStillShowAfterADisableAndEnable) {
  feed().SetEnabled(false);
  Frames(1);
  // Raised while the feed is off, this line is lost and not kept for later, so it must not turn up
  // after the enable.
  Raise("while disabled");
  feed().SetEnabled(true);
  Frames(1);
  Raise("again");
  // A size of one also shows that enabling again subscribes once. A second subscription would add
  // "again" twice.
  ASSERT_EQ(feed().cacheLogs.size(), 1u);
  EXPECT_EQ(Message(0), "again");
}

TEST_F(KillFeed, PeerTextIsShownPlainAndAReceivedLineIsChecked) {
  using engine::Value;
  using engine::ValueArray;
  const std::string longText(1000, 'x');
  const struct {
    const char* what;
    ValueArray data;
    bool shown;
    std::string sender;
    std::string message;
    engine::Color color;
  } cases[] = {
      {"markup in the sender",
       {Value(std::string("<size=80>[Server]")), Value(std::string("<b>hi</b>")), Value(std::string("FF0000"))},
       true,
       std::string("[").append(engine::ui::Text::EscapeMarkup("<size=80>[Server]")).append("]"),
       engine::ui::Text::EscapeMarkup("<b>hi</b>"),
       {1.0f, 0.0f, 0.0f, 1.0f}},
      {"a long message is cut",
       {Value(std::string("Bob")), Value(longText), Value(std::string("00FF00"))},
       true,
       "[Bob]",
       std::string(kz_LogTextManager::kMaxMessage, 'x'),
       {0.0f, 1.0f, 0.0f, 1.0f}},
      {"a bad colour gives the default",
       {Value(std::string("Bob")), Value(std::string("hi")), Value(std::string("zz"))},
       true,
       "[Bob]",
       "hi",
       {1.0f, 1.0f, 1.0f, 0.9f}},
      {"two elements", {Value(std::string("Bob")), Value(std::string("hi"))}, false, "", "", {}},
      {"a number among the texts", {Value(std::string("Bob")), Value(3), Value(std::string("FFFFFF"))}, false, "", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Empties the list but leaves the old row objects under the panel. No frame runs inside the
    // loop, so none of them starts to fade, and Row(0) is the row of the current case.
    feed().cacheLogs.clear();
    // Hands the array straight to the receiving method, as if a peer had sent it, so malformed
    // data can be tried without a room.
    feed().RpcSyncMessage(c.data);
    ASSERT_EQ(feed().cacheLogs.size(), c.shown ? 1u : 0u);
    // A dropped line leaves the list empty, and Row(0) would throw.
    if (!c.shown) continue;
    EXPECT_EQ(Row(0)->SenderText->text(), c.sender);
    EXPECT_EQ(Message(0), c.message);
    EXPECT_EQ(Row(0)->SenderText->color(), c.color);
  }
}

}  // namespace
}  // namespace match_test
