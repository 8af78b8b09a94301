/*
 * Turns log events into rows of the feed. A local line becomes a row at once, while any other is
 * sent as three texts to the whole room and becomes a row when RpcSyncMessage receives it, on the
 * sending device as well. Received lines are checked and shortened before they are shown. A row
 * leaves when its fade ends or when newer rows push it out, and both ways go through UpdateMaxList
 * so that cacheLogs and the screen agree.
 */
#include "game/match/kz_log_text_manager.h"

#include <string>

#include "engine/core/device.h"
#include "engine/core/log.h"
#include "engine/core/template.h"
#include "engine/net/client.h"
#include "engine/net/view.h"
#include "engine/ui/canvas.h"
#include "game/foundation/event_manager.h"
#include "game/match/kz_color_helper.h"
#include "game/match/kz_ui_manager.h"
#include "game/match/match_calls.h"
#include "game/match/text_limit.h"

namespace game {

namespace {

using engine::net::Client;

// Used when a received colour text cannot be read; equal to the default colour of kz_LogInfo.
constexpr engine::Color kDefaultColor{1.0f, 1.0f, 1.0f, 0.9f};

// Whether the stamped sender of the call being delivered is a player of the room; a direct
// local call has no stamp and is this device's own.
bool SenderIsRoomPlayer(std::string& who) {
  const Client& client = Client::Current();
  const engine::net::MessageInfo* call = client.currentCall();
  if (call == nullptr) return true;
  // Filled before the search so that the caller's warning can name a sender who is not found. A
  // sender who has left by the time of delivery is not found either.
  who = "actor " + std::to_string(call->senderActor);
  for (const engine::net::Player* player : client.PlayerList()) {
    if (player->actor == call->senderActor) return true;
  }
  return false;
}

}  // namespace

// --- kz_LogText ----------------------------------------------------------------------------------

void kz_LogText::ClonedStep(const engine::CloneMap& map) {
  kz_NetHelper::ClonedStep(map);
  SenderText = map.Map(SenderText);
  MsnText = map.Map(MsnText);
}

// A fade of 0 or less starts no routine, and the row then stays until newer rows push it out.
void kz_LogText::GetInfo(const kz_LogInfo& info, float fade) {
  if (SenderText) {
    std::string sender = "[";
    // Sender and message can come from other devices, so markup in them is shown as plain
    // characters.
    sender += engine::ui::Text::EscapeMarkup(info.m_Sender);
    sender += ']';
    SenderText->SetText(std::move(sender));
    SenderText->SetColor(info.m_Color);
  }
  if (MsnText) MsnText->SetText(engine::ui::Text::EscapeMarkup(info.m_Message));
  if (fade > 0.0f) StartRoutine(Fade(fade));
}

// Shows the row for t seconds, then lowers alpha by one per second of game time: with t = 5 an
// opaque row is gone after about 6 seconds. Without a CanvasGroup the count still runs from 1, so
// the row is removed at the same time but without fading.
engine::Routine kz_LogText::Fade(float t) {
  co_await engine::WaitSeconds(t);
  auto* group = GetComponent<engine::ui::CanvasGroup>();
  float alpha = group != nullptr ? group->alpha() : 1.0f;
  while (alpha > 0.0f) {
    co_await engine::NextFrame{};
    alpha -= static_cast<float>(engine::Device::Current()->time().dt);
    if (group != nullptr) group->SetAlpha(alpha);
  }
  engine::GameObject* controller = GameManager();
  kz_LogTextManager* manager = controller != nullptr ? controller->GetComponent<kz_LogTextManager>() : nullptr;
  if (manager != nullptr) {
    // The manager destroys the row because it also has to take it out of its list.
    manager->UpdateMaxList(&gameObject());
  } else {
    engine::Destroy(gameObject());  // no feed left to take it back
  }
}

// --- kz_LogTextManager ---------------------------------------------------------------------------

void kz_LogTextManager::RegisterMethods(engine::MethodBuilder<kz_LogTextManager>& m) {
  m.Method(match_calls::kRpcSyncMessage, &kz_LogTextManager::RpcSyncMessage);
}

void kz_LogTextManager::ClonedStep(const engine::CloneMap& map) {
  kz_NetHelper::ClonedStep(map);
  listening_ = false;  // a copy subscribes for itself
  for (auto& row : cacheLogs) row = map.Map(row);
}

// Listening starts at creation, before the enable pass of the same batch, so that the match
// controller's join line of the level start is heard; a later enable listens again.
void kz_LogTextManager::CreationStep() {
  kz_NetHelper::CreationStep();
  Listen(true);
}

void kz_LogTextManager::EnableStep() {
  kz_NetHelper::EnableStep();
  Listen(true);
}

void kz_LogTextManager::DisableStep() {
  Listen(false);
  kz_NetHelper::DisableStep();
}

// Creation and enabling both ask to listen; the flag makes the second request do nothing, as a
// double subscription would show each line twice.
void kz_LogTextManager::Listen(bool on) {
  if (on == listening_) return;
  listening_ = on;
  if (on) {
    EventManager::onLogMessage().Subscribe(this, &kz_LogTextManager::OnLogMessage);
  } else {
    EventManager::onLogMessage().Unsubscribe(this, &kz_LogTextManager::OnLogMessage);
  }
}

void kz_LogTextManager::OnLogMessage(const kz_LogInfo& info) {
  const Client& client = Client::Current();
  engine::net::NetView* netView = view();
  // Outside a room there is nobody to send to, so the line shows here only.
  if (info.isLocalMessage || client.offlineMode() || !client.IsInRoom() || netView == nullptr) {
    AddNewLog(info);
    return;
  }
  // The order and the three text types are what RpcSyncMessage checks for, so both ends have to
  // change together. The colour travels as hex text.
  engine::ValueArray data{engine::Value(info.m_Sender), engine::Value(info.m_Message),
                          engine::Value(kz_ColorHelper::ColorToHex(engine::Color32::FromColor(info.m_Color)))};
  // No row is added here, or the sending device would show the line twice.
  netView->Call(match_calls::kRpcSyncMessage, engine::net::Target::AllInServiceOrder, std::move(data));
}

void kz_LogTextManager::RpcSyncMessage(const engine::ValueArray& data) {
  std::string who;
  if (!SenderIsRoomPlayer(who)) {
    engine::Log::Warning("kz_LogTextManager: \"RpcSyncMessage\" from " + who + ", not a room player, dropped");
    return;
  }
  // The size is tested first, which keeps the index accesses after it within the array.
  if (data.size() != 3 || !data[0].Is<std::string>() || !data[1].Is<std::string>() || !data[2].Is<std::string>()) {
    engine::Log::Warning("kz_LogTextManager: \"RpcSyncMessage\" without three texts dropped");
    return;
  }
  engine::Color color;
  if (!kz_ColorHelper::HexToColor(data[2].Get<std::string>(), color)) color = kDefaultColor;
  // Cutting on arrival makes the limits hold whatever length was sent. The line goes straight to
  // AddNewLog and not through the event, which would send it out again.
  AddNewLog(kz_LogInfo(CutToCharacters(data[0].Get<std::string>(), kMaxSender), CutToCharacters(data[1].Get<std::string>(), kMaxMessage), color,
                       false));
}

void kz_LogTextManager::AddNewLog(const kz_LogInfo& info) {
  kz_UIManager* hud = kz_UIManager::Instance();
  // Without a HUD or a row template the line is written to the log only.
  if (hud == nullptr || !hud->LogUIPrefab) {
    engine::Log::Warning("kz_LogTextManager: no row template for the line \"" + info.m_Message + "\"");
    return;
  }
  engine::GameObject* row = engine::Instantiate(*hud->LogUIPrefab);
  if (row == nullptr) return;
  row->SetActive(true);
  if (auto* text = row->GetComponent<kz_LogText>()) text->GetInfo(info, FadeMsnInTime ? FadeTime : 0.0f);
  cacheLogs.emplace_back(row);
  // Runs after the new row is appended, so the row counts towards the limit: with a limit of 5,
  // the sixth row removes the first.
  UpdateMaxList(nullptr);
  if (hud->LogWindowPanel) row->transform().SetParent(hud->LogWindowPanel.get(), false);
}

// Null means trim the list by at most one row, which is enough because rows are added one at a
// time. A row means that this one has finished fading and is to be removed.
void kz_LogTextManager::UpdateMaxList(engine::GameObject* row) {
  // Rows destroyed elsewhere are dropped first, so the count and front() below refer to living
  // rows.
  std::erase_if(cacheLogs, [](const engine::Ref<engine::GameObject>& r) { return !r; });
  if (row == nullptr) {
    if (static_cast<int>(cacheLogs.size()) > MaxMsnInList) {
      // The pointer is taken before the erase, which removes the list's reference to the row.
      engine::GameObject* oldest = cacheLogs.front().get();
      cacheLogs.erase(cacheLogs.begin());
      engine::Destroy(*oldest);
    }
    return;
  }
  for (auto it = cacheLogs.begin(); it != cacheLogs.end(); ++it) {
    if (it->get() == row) {
      cacheLogs.erase(it);
      engine::Destroy(*row);
      return;
    }
  }
  engine::Log::Warning("kz_LogTextManager: " + row->name() + " is not in the list");
}

}  // namespace game
