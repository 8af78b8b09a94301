#pragma once
// kz_ChatRoom: a small room chat drawn with the immediate-mode GUI. Return (or keypad Enter)
// with the cursor locked opens the input line, Return again sends it to every device of the
// room with "Chat"; the last `MaxMsn` lines show in the chat text and fade out when idle.

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/ref.h"
#include "engine/ui/graphic.h"
#include "engine/ui/gui.h"
#include "game/match/kz_net_helper.h"

namespace game {

class kz_ChatRoom : public kz_NetHelper {
  BC_COMPONENT(kz_ChatRoom, kz_NetHelper)

 public:
  // Longest line a received "Chat" keeps.
  static constexpr std::size_t kMaxLine = 200;

  std::shared_ptr<const engine::ui::GUISkin> m_Skin;
  bool IsVisible = true;
  bool WithSound = true;
  int MaxMsn = 7;
  engine::audio::AudioClip* MsnSound = nullptr;
  std::vector<std::string> messages;  // oldest first
  float m_alpha = 2.0f;
  bool isChat = false;  // the input line is open
  std::string inputLine;
  engine::Ref<engine::ui::Text> ChatText;  // the chat's text; nothing is drawn without it

  // Receiver of "Chat"(line); the sender comes from the call's stamp.
  void Chat(const std::string& newLine);
  void AddLine(const std::string& line);
  void Refresh();
  // Closes the input and removes the keyboard focus.
  void Closet();

  static void RegisterMethods(engine::MethodBuilder<kz_ChatRoom>& m);
  void GuiStep() override;
  void ClonedStep(const engine::CloneMap& map) override;

 private:
  void Send();
  void DropOldest();
};

}  // namespace game
