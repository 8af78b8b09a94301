// The immediate-mode GUI pass: one context per device, focus, keys, pointer, draw data.

#include "engine/render/texture.h"
#include "engine/ui/gui.h"
#include "engine/ui/widgets.h"
#include "ui_fixture.h"

namespace ui_test {
namespace {

// A chat line: a field and a send button side by side, as the room chat draws them.
class ChatBox : public Behaviour {
  BC_COMPONENT(ChatBox, Behaviour)

 public:
  std::string line;
  bool focus = false;
  int returns = 0;
  bool returnAfterUse = false;
  int sent = 0;
  std::vector<std::string> lines;  // sent with Return
  std::vector<Vector2> presses;    // pointer positions of primary-button presses
  Color color = Color::white;
  std::shared_ptr<const GUISkin> skin;
  std::shared_ptr<render::Texture> icon = std::make_shared<render::Texture>("icon", 32, 32);

  void GuiStep() override {
    GUI::SetColor(color);
    GUI::SetSkin(skin);
    if (focus) {
      GUI::FocusControl("ChatInput");
      focus = false;
    }
    if (GUI::KeyDown(KeyCode::Return)) {
      ++returns;
      GUI::UseKey(KeyCode::Return);
      returnAfterUse = GUI::KeyDown(KeyCode::Return);
      if (!line.empty()) {
        lines.push_back(std::exchange(line, {}));
        GUI::RemoveKeyboardFocus();
      }
    }
    if (GUI::primaryButtonDown()) presses.push_back(GUI::pointerPosition());
    if (GUI::KeyDown(KeyCode::Tab)) GUI::UseKey(KeyCode::Tab);
    GUILayout::BeginArea(Rect{810, 1045, 300, 50});
    GUILayout::BeginHorizontal();
    GUILayout::TextField("ChatInput", line);
    if (GUILayout::Button("Send", "box")) ++sent;
    GUILayout::EndHorizontal();
    GUILayout::EndArea();
    GUI::DrawTexture(Rect{10, 10, 32, 32}, icon, Color{1, 0, 0, 0.5f});
    GUI::Label(Rect{10, 50, 100, 20}, "3 : 2");
  }
};

// Opens an area and a row and leaves both open.
class Careless : public Behaviour {
  BC_COMPONENT(Careless, Behaviour)

 public:
  void GuiStep() override {
    GUILayout::BeginArea(Rect{0, 0, 100, 100});
    GUILayout::BeginHorizontal();
    GUILayout::Label("left open");
    GUILayout::EndArea();
    GUILayout::EndHorizontal();  // nothing left to close
    GUILayout::BeginArea(Rect{0, 0, 100, 100});
  }
};

const GUIDrawItem* FindItem(Device& device, GUIDrawItem::Kind kind) {
  for (const GUIDrawItem& item : GUI::drawData(device)) {
    if (item.kind == kind) return &item;
  }
  return nullptr;
}

struct Phone {
  std::unique_ptr<Device> device;
  ChatBox* chat = nullptr;
  explicit Phone(int index = 0) : device(MakeDevice(index)) {
    Device::Scope scope(*device);
    chat = GameObject::Create("Chat")->AddComponent<ChatBox>();
  }
  void Frames(int n, double dt = kFrame) {
    for (int i = 0; i < n; ++i) device->Frame(dt);
  }
};

TEST(Gui, TwoDevicesFocusTheirOwnFieldAndGetTheirOwnText) {
  Phone a(0), b(1);
  auto both = [&](int n) {
    for (int i = 0; i < n; ++i) {
      a.Frames(1);
      b.Frames(1);
    }
  };
  a.chat->focus = b.chat->focus = true;
  both(2);
  TouchScreenKeyboard::InjectText(*a.device, "al\tpha");  // a typed Tab is consumed
  TouchScreenKeyboard::InjectText(*b.device, "beta");
  both(2);
  EXPECT_EQ(a.chat->line, "alpha");
  EXPECT_EQ(b.chat->line, "beta");
  {
    Device::Scope scope(*a.device);
    EXPECT_EQ(GUI::GetNameOfFocusedControl(), "ChatInput");
  }
  // Without focus typed text goes nowhere.
  Phone c(2);
  c.Frames(2);
  TouchScreenKeyboard::InjectText(*c.device, "lost");
  c.Frames(2);
  EXPECT_EQ(c.chat->line, "");
}

TEST(Gui, ReturnIsSeenOnceAndConsumed) {
  Phone p;
  p.Frames(1);
  DeviceInput::Of(*p.device).InjectKeyDown(KeyCode::Return);
  p.Frames(1);
  EXPECT_EQ(p.chat->returns, 1);
  EXPECT_FALSE(p.chat->returnAfterUse);
  p.Frames(1);  // held, not pressed again
  EXPECT_EQ(p.chat->returns, 1);

  // Return sends the typed line and takes the focus away from the field.
  DeviceInput::Of(*p.device).InjectKeyUp(KeyCode::Return);
  p.chat->focus = true;
  p.Frames(2);
  TouchScreenKeyboard::InjectText(*p.device, "hello");
  p.Frames(2);
  ASSERT_EQ(p.chat->line, "hello");
  DeviceInput::Of(*p.device).InjectKeyDown(KeyCode::Return);
  p.Frames(1);
  EXPECT_EQ(p.chat->lines, (std::vector<std::string>{"hello"}));
  TouchScreenKeyboard::InjectText(*p.device, "more");
  p.Frames(2);
  EXPECT_EQ(p.chat->line, "");
  Device::Scope scope(*p.device);
  EXPECT_EQ(GUI::GetNameOfFocusedControl(), "");
}

TEST(Gui, SendIsPressedByATouchOnItsRect) {
  Phone p;
  p.Frames(2);
  ASSERT_NE(FindItem(*p.device, GUIDrawItem::Kind::Button), nullptr);
  const GUIDrawItem send = *FindItem(*p.device, GUIDrawItem::Kind::Button);  // the next pass rebuilds the list
  EXPECT_EQ(send.text, "Send");
  EXPECT_EQ(send.style, "box");
  // The field takes the row's free width; the button stays as wide as its text, inside the area.
  const GUIDrawItem* field = FindItem(*p.device, GUIDrawItem::Kind::TextField);
  ASSERT_NE(field, nullptr);
  EXPECT_LT(send.rect.width, 100.0f);
  EXPECT_GT(field->rect.width, 150.0f);
  EXPECT_LE(send.rect.x + send.rect.width, 1110.0f + 0.5f);
  Vector2 at;
  {
    Device::Scope scope(*p.device);
    at = GUIUtility::GUIToScreenPoint(send.rect.center());
  }
  DeviceInput::Of(*p.device).InjectTouchBegin(0, at);
  p.Frames(1);
  DeviceInput::Of(*p.device).InjectTouchEnd(0, at);
  p.Frames(2);
  EXPECT_EQ(p.chat->sent, 1);
  ASSERT_EQ(p.chat->presses.size(), 1u);  // in GUI coordinates, from the top-left
  EXPECT_NEAR(p.chat->presses[0].x, send.rect.center().x, 0.5f);
  EXPECT_NEAR(p.chat->presses[0].y, send.rect.center().y, 0.5f);
}

TEST(Gui, DrawDataHoldsTheTintedTextureWithTheGuiColourClamped) {
  Phone p;
  p.chat->color = Color{1, 1, 1, 10};  // a fading chat sets alpha 10
  p.Frames(1);
  const GUIDrawItem* image = FindItem(*p.device, GUIDrawItem::Kind::Texture);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->texture.lock(), p.chat->icon);
  EXPECT_EQ(image->tint, (Color{1, 0, 0, 1}));  // 10 x 0.5, drawn at most opaque
  EXPECT_EQ(image->rect, (Rect{10, 10, 32, 32}));
  const GUIDrawItem* area = FindItem(*p.device, GUIDrawItem::Kind::Area);
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area->tint, Color::white);
  p.chat->color = Color{1, 1, 1, 0.5f};
  p.Frames(1);
  image = FindItem(*p.device, GUIDrawItem::Kind::Texture);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->tint, (Color{1, 0, 0, 0.25f}));
}

TEST(Gui, TheSkinColoursEachWrapperByItsStyle) {
  Phone p;
  auto skin = std::make_shared<GUISkin>();
  skin->styles["box"].textColor = Color{1, 0, 0, 1};
  skin->styles["textfield"].textColor = Color{0, 1, 0, 1};
  skin->styles["label"].textColor = Color{0, 0, 1, 0.5f};
  p.chat->skin = skin;
  p.chat->color = Color{1, 1, 1, 0.5f};
  p.Frames(2);
  const std::pair<GUIDrawItem::Kind, Color> tints[] = {
      {GUIDrawItem::Kind::Button, {1, 0, 0, 0.5f}},
      {GUIDrawItem::Kind::TextField, {0, 1, 0, 0.5f}},
      {GUIDrawItem::Kind::Label, {0, 0, 1, 0.25f}},
      {GUIDrawItem::Kind::Texture, {1, 0, 0, 0.25f}},  // textures take the tint, not a style
  };
  for (const auto& [kind, tint] : tints) {
    const GUIDrawItem* item = FindItem(*p.device, kind);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->tint, tint) << item->text;
  }
  // A style the skin lacks draws in the GUI colour alone.
  skin->styles.erase("box");
  p.Frames(1);
  EXPECT_EQ(FindItem(*p.device, GUIDrawItem::Kind::Button)->tint, (Color{1, 1, 1, 0.5f}));
}

TEST(Gui, WrappersOutsideThePassAndUnclosedLayoutsAreHarmless) {
  Phone p;
  Device::Scope scope(*p.device);
  const std::size_t warnings = p.device->log().Count(LogLevel::Warning);
  EXPECT_FALSE(GUILayout::Button("Send"));
  GUILayout::BeginArea(Rect{0, 0, 10, 10});
  EXPECT_FALSE(GUI::KeyDown(KeyCode::Return));
  EXPECT_EQ(p.device->log().Count(LogLevel::Warning), warnings + 1);
  GameObject::Create("Careless")->AddComponent<Careless>();
  p.Frames(3);
  p.Frames(2, 0.0);  // zero-length frames still give the library a positive step
  EXPECT_NE(FindItem(*p.device, GUIDrawItem::Kind::Button), nullptr);
  EXPECT_FALSE(GUI::inPass());
}

// A device's library frames start at its first GUI call. A phone that opens them on every
// pass from the start and one that opens them late take the same scripted touches, keys and
// text over 300 frames, with the chat shown from frame 40 (while a touch is held on its send
// button and Backspace is held to empty its field), hidden at 200 and shown again at 220:
// every frame they draw, type, press and send alike.
TEST(Gui, LateLibraryFramesMatchFramesOnEveryPass) {
  Phone late(0), every(1);
  SetGuiLibraryEveryPass(*every.device, true);
  std::vector<std::string> transcripts[2];  // a line a frame
  Phone* phones[2] = {&late, &every};
  const Vector2 sendAt{1095, 1060};  // GUI pixels inside the send button
  const Vector2 fieldAt{850, 1060};
  for (Phone* p : phones) p->chat->SetEnabled(false);
  for (int frame = 0; frame < 300; ++frame) {
    for (int k = 0; k < 2; ++k) {
      Phone& p = *phones[k];
      InputState& input = DeviceInput::Of(*p.device);
      Vector2 send, field;
      {
        Device::Scope scope(*p.device);
        send = GUIUtility::GUIToScreenPoint(sendAt);
        field = GUIUtility::GUIToScreenPoint(fieldAt);
      }
      if (frame == 40 || frame == 220) p.chat->SetEnabled(true);
      if (frame == 200) p.chat->SetEnabled(false);
      if (frame == 30 || frame == 60 || frame == 100 || frame == 210) input.InjectTouchBegin(0, send);
      if (frame > 100 && frame < 105) input.InjectTouchMove(0, send + Vector2{static_cast<float>(frame - 100), 0});
      if (frame == 45 || frame == 62 || frame == 105 || frame == 230) input.InjectTouchEnd(0, send);
      if (frame == 20) input.InjectKeyDown(KeyCode::Backspace);
      if (frame == 40) p.chat->focus = true;
      if (frame == 42) TouchScreenKeyboard::InjectText(*p.device, "abcdefghij");
      if (frame == 60) input.InjectKeyUp(KeyCode::Backspace);
      if (frame == 150) input.InjectTouchBegin(1, field);
      if (frame == 152) input.InjectTouchEnd(1, field);
      if (frame == 150) p.chat->focus = true;
      if (frame == 155) TouchScreenKeyboard::InjectText(*p.device, "abc");
      if (frame == 160) input.InjectKeyDown(KeyCode::Backspace);
      if (frame == 175) input.InjectKeyUp(KeyCode::Backspace);
      if (frame == 180) input.InjectKeyDown(KeyCode::Return);
      if (frame == 181) input.InjectKeyUp(KeyCode::Return);
      p.Frames(1);
      std::string out = std::to_string(frame) + ": sent " + std::to_string(p.chat->sent) + " line \"" +
                        p.chat->line + "\" lines " + std::to_string(p.chat->lines.size()) + " presses " +
                        std::to_string(p.chat->presses.size());
      for (const GUIDrawItem& item : GUI::drawData(*p.device)) {
        out += " [" + std::to_string(static_cast<int>(item.kind)) + " " + item.text + " " +
               std::to_string(item.rect.x) + "," + std::to_string(item.rect.y) + "," +
               std::to_string(item.rect.width) + "]";
      }
      transcripts[k].push_back(std::move(out));
    }
    if (frame == 46) {
      EXPECT_EQ(late.chat->sent, 0) << "a touch held from before the first GUI frame is no press";
    }
  }
  for (std::size_t f = 0; f < transcripts[0].size(); ++f) {
    ASSERT_EQ(transcripts[0][f], transcripts[1][f]) << "the first frame that differs";
  }
  EXPECT_GE(late.chat->sent, 2);
  EXPECT_EQ(late.chat->lines.size(), 1u);
}

}  // namespace
}  // namespace ui_test
