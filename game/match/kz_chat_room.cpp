/*
 * Runs a chat whose two halves meet through a network call. GuiStep reads the keys and draws the
 * input line, and Send passes the line on without adding it to the list. Chat runs when the call
 * is delivered: it appends the line, drops the oldest and rebuilds the shown text. Both halves set
 * m_alpha, which GuiStep lets fade while the input is closed.
 */
#include "game/match/kz_chat_room.h"

#include "engine/core/device.h"
#include "engine/core/text.h"
#include "engine/net/client.h"
#include "engine/net/view.h"
#include "engine/render/screen.h"
#include "engine/ui/widgets.h"
#include "game/match/match_calls.h"
#include "game/match/text_limit.h"

namespace game {

namespace {

using engine::net::Client;
using engine::ui::GUI;
using engine::ui::GUILayout;

constexpr const char* kInputName = "ChatInput";
constexpr float kOpenAlpha = 10.0f;
// GuiStep takes off half of its dt each time, so 7 reaches 0 after 14 seconds of summed dt, the
// first 12 of them above an alpha of 1.
constexpr float kNewLineAlpha = 7.0f;

bool CursorLocked() { return engine::ui::Cursor::lockState() == engine::ui::CursorLockMode::Locked; }

// The sender of the call being delivered, as the chat names him.
std::string SenderName() {
  const Client& client = Client::Current();
  const engine::net::MessageInfo* call = client.currentCall();
  // Outside a delivered call the line can only be this device's own, so the local nickname stands
  // in.
  if (call == nullptr) return client.nickname();
  if (call->fromService()) return "anonymous";
  if (call->senderNickname.empty()) return engine::Format("player {0}", call->senderUserId);
  return call->senderNickname;
}

}  // namespace

void kz_ChatRoom::RegisterMethods(engine::MethodBuilder<kz_ChatRoom>& m) {
  m.Method(match_calls::kChat, &kz_ChatRoom::Chat);
}

void kz_ChatRoom::ClonedStep(const engine::CloneMap& map) {
  kz_NetHelper::ClonedStep(map);
  ChatText = map.Map(ChatText);
}

void kz_ChatRoom::GuiStep() {
  if (!ChatText) return;
  const float dt = static_cast<float>(engine::Device::Current()->time().dt);
  if (isChat) {
    m_alpha = kOpenAlpha;
  } else if (m_alpha > 0.0f) {
    m_alpha -= 0.5f * dt;
  }
  GUI::SetColor({1.0f, 1.0f, 1.0f, m_alpha});
  GUI::SetSkin(m_Skin);
  if (!IsVisible || !Client::Current().IsInRoom()) return;

  if (GUI::KeyDown(engine::input::KeyCode::Return) || GUI::KeyDown(engine::input::KeyCode::KeypadEnter)) {
    // Return sends only a non-empty open line with the cursor locked. With an empty line or a free
    // cursor it just closes the input, and text already typed stays in inputLine.
    if (!inputLine.empty() && isChat && CursorLocked()) {
      Send();
      isChat = false;
    } else if (!isChat && CursorLocked()) {
      GUI::FocusControl(kInputName);
      isChat = true;
    } else if (isChat) {
      Closet();
    }
  }
  if (GUI::KeyDown(engine::input::KeyCode::Tab)) GUI::UseKey(engine::input::KeyCode::Tab);

  const engine::render::Screen& screen = engine::render::Screen::Current();
  // Centred and 35 above the bottom edge: a 1920 by 1080 screen puts the corner at 810, 1045.
  GUILayout::BeginArea({static_cast<float>(screen.width()) / 2.0f - 150.0f, static_cast<float>(screen.height()) - 35.0f,
                        300.0f, 50.0f});
  GUILayout::BeginHorizontal();
  GUILayout::TextField(kInputName, inputLine);
  if (GUILayout::Button("Send", "box")) Send();
  GUILayout::EndHorizontal();
  GUILayout::EndArea();
}

void kz_ChatRoom::Send() {
  if (engine::net::NetView* netView = view()) {
    netView->Call(match_calls::kChat, engine::net::Target::AllInServiceOrder, inputLine);
  }
  inputLine.clear();
  GUI::RemoveKeyboardFocus();
}

void kz_ChatRoom::Chat(const std::string& newLine) {
  m_alpha = kNewLineAlpha;
  // The line is cut before it is escaped, so the limit counts the characters as sent and never
  // splits an escape sequence.
  messages.push_back("<color=#478FF5>[" + engine::ui::Text::EscapeMarkup(SenderName()) + "]</color>: " +
                     engine::ui::Text::EscapeMarkup(CutToCharacters(newLine, kMaxLine)));
  if (WithSound && MsnSound != nullptr) {
    if (engine::audio::AudioSource* source = Source()) source->PlayOneShot(MsnSound);
  }
  DropOldest();
  Refresh();
}

void kz_ChatRoom::AddLine(const std::string& line) {
  m_alpha = kNewLineAlpha;
  // Stored as given, unlike in Chat, so markup in the line takes effect; the text changes at the
  // next Refresh.
  messages.push_back(line);
  DropOldest();
}

void kz_ChatRoom::DropOldest() {
  // One removal is enough because each added line is followed by this call: with 7 allowed, the
  // eighth pushes out the first.
  if (static_cast<int>(messages.size()) > MaxMsn) messages.erase(messages.begin());
}

void kz_ChatRoom::Refresh() {
  if (!ChatText) return;
  std::string text;
  for (const std::string& line : messages) text += line + "\n";
  ChatText->SetText(std::move(text));
}

void kz_ChatRoom::Closet() {
  isChat = false;
  GUI::RemoveKeyboardFocus();
}

}  // namespace game
