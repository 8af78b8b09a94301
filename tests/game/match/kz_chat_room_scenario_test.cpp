// The room chat on two devices of one room: opening and sending with Return, the sender's
// name from the call's stamp, the line limit, the sound per line and the consumed Tab.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/audio/audio.h"
#include "engine/core/object.h"
#include "engine/input/input.h"
#include "engine/net/settings.h"
#include "engine/net/view.h"
#include "engine/ui/graphic.h"
#include "engine/ui/gui.h"
#include "engine/ui/widgets.h"
#include "game/match/kz_chat_room.h"
#include "tests/game/match/match_fixture.h"

namespace match_test {
namespace {

using game::kz_ChatRoom;

// Builds the chat's object by hand: the NetView carries the "Chat" call, the AudioSource plays the
// sound of each line, and the Text shows the result.
std::shared_ptr<engine::AppContent> ChatContent() {
  auto content = std::make_shared<engine::AppContent>();
  engine::net::RegisterNetContent(*content);
  content->AddScene("Level", [] {
    GameObject* chatObject = GameObject::Create("Chat");
    chatObject->AddComponent<NetView>();
    chatObject->AddComponent<engine::audio::AudioSource>();
    auto* chat = chatObject->AddComponent<kz_ChatRoom>();
    // A small limit, so that eight lines are enough to push the oldest one out.
    chat->MaxMsn = 7;
    // Starts low, so that a value above 6 later on shows that a new line raised it.
    chat->m_alpha = 2.0f;
    // Long enough for the sounds to be still playing when a test reads voiceCount, which makes
    // that count equal to the lines received.
    chat->MsnSound = engine::audio::AudioClip::Create("ChatBeep", 30.0f);
    chat->ChatText = GameObject::Create("ChatText")->AddComponent<engine::ui::Text>();
  });
  return content;
}

class ChatRoom : public HarnessTest {
 protected:
  void SetUp() override {
    net_test::HarnessTest::Start(2, {}, ChatContent());
    JoinAll(2);
  }
  kz_ChatRoom& Chat(int i) {
    // The search runs in the scope of device i, since each device has its own copy of the level.
    // The level must be open there, as the result is dereferenced.
    return *On(i, [] { return engine::FindFirst<kz_ChatRoom>(); });
  }
  std::string Text(int i) { return Chat(i).ChatText->text(); }
  // The key is held for 0.1 and then given another 0.1 after its release, so that the device sees
  // the press and the release in separate steps.
  void Key(int i, engine::input::KeyCode key) {
    engine::input::DeviceInput::Of(D(i)).InjectKeyDown(key);
    RunFor(0.1);
    engine::input::DeviceInput::Of(D(i)).InjectKeyUp(key);
    RunFor(0.1);
  }
};

TEST_F(ChatRoom, ReturnOpensTheInputAndSendsTheTypedLineToBoth) {
  On(0, [] { engine::ui::Cursor::SetLockState(engine::ui::CursorLockMode::Locked); });
  On(1, [] { engine::ui::Cursor::SetLockState(engine::ui::CursorLockMode::Locked); });
  C(0).SetNickname("Bob");
  // The receiver takes the name from the sender's player data, so the new nickname needs time to
  // reach device 1 before the line is sent.
  RunFor(0.5);
  Key(0, engine::input::KeyCode::Return);
  EXPECT_TRUE(Chat(0).isChat);
  engine::ui::TouchScreenKeyboard::InjectText(D(0), "h\ti");  // the Tab is consumed
  RunFor(0.2);
  EXPECT_EQ(Chat(0).inputLine, "hi");
  Key(0, engine::input::KeyCode::Return);
  EXPECT_FALSE(Chat(0).isChat);
  EXPECT_EQ(Chat(0).inputLine, "");
  // The sender shows his line through the same call as the other device, so both texts must come
  // out identical.
  Until([&] { return Text(0) == "<color=#478FF5>[Bob]</color>: hi\n" && Text(1) == Text(0); });
  for (int i : {0, 1}) {
    EXPECT_EQ(Chat(i).m_alpha > 6.0f, true);
    EXPECT_EQ(On(i, [&] { return Chat(i).GetComponent<engine::audio::AudioSource>()->voiceCount(); }), 1) << i;
  }
}

TEST_F(ChatRoom, AnEmptyNicknameShowsTheUserIdAndOnlyTheLastSevenLinesStay) {
  C(1).SetNickname("");
  RunFor(0.5);
  // Calling the NetView directly skips the input line and the keys. Service order keeps the
  // sequence of the lines fixed, which the check of the first one relies on.
  On(1, [&] {
    for (int n = 1; n <= 8; ++n) {
      NetView::Of(Chat(1).gameObject())
          ->Call("Chat", engine::net::Target::AllInServiceOrder, "line " + std::to_string(n));
    }
  });
  Until([&] { return Chat(0).messages.size() == 7u && Chat(0).messages.back().ends_with("line 8"); });
  EXPECT_EQ(Chat(0).messages.front(), "<color=#478FF5>[player p1-id]</color>: line 2");
  EXPECT_EQ(On(0, [&] { return Chat(0).GetComponent<engine::audio::AudioSource>()->voiceCount(); }), 8);
  // A line with markup shows as typed.
  On(1, [&] {
    NetView::Of(Chat(1).gameObject())->Call("Chat", engine::net::Target::AllInServiceOrder, std::string("<b>x</b>"));
  });
  Until([&] { return Chat(0).messages.back().ends_with(engine::ui::Text::EscapeMarkup("<b>x</b>")); });
}

}  // namespace
}  // namespace match_test
