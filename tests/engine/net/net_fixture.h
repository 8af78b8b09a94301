/*
 * Turns what a device goes through into plain text lines that scenarios compare exactly.
 * Listener's client callbacks and Mover's remote methods both append to the journal that Notes()
 * returns, so a single vector keeps the order in which callbacks, object creations and calls
 * happened. Mover also has a stream of two values, and its public counters make the reader take
 * more or less than was written. MakeNetContent registers the scene and templates that carry these
 * components, so a test that changes a template also changes how many lines one creation yields.
 */
#pragma once
// Content and recorders shared by the networking tests: a listener that writes every client
// callback into a device-local journal, and a networked component with remote methods and
// stream state.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/device.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/net/client.h"
#include "engine/net/settings.h"

namespace net_test {

using namespace engine;
using namespace engine::net;

struct Journal {
  std::vector<std::string> lines;
  void Add(std::string line) { lines.push_back(std::move(line)); }
  // Hands over the lines and leaves the journal empty, so the next comparison sees only what came
  // later.
  std::vector<std::string> Take() { return std::exchange(lines, {}); }
  bool Has(const std::string& line) const {
    for (const auto& l : lines) {
      if (l == line) return true;
    }
    return false;
  }
  bool HasPrefix(const std::string& prefix) const {
    for (const auto& l : lines) {
      // Searching backwards from position 0 can match only at the start, so this is a starts-with
      // test: "refused" finds "refused 3" but not "was refused".
      if (l.rfind(prefix, 0) == 0) return true;
    }
    return false;
  }
};
inline Journal& Notes() { return DeviceLocal<Journal>::Current(); }

class Listener : public NetCallbacks {
  BC_COMPONENT(Listener, NetCallbacks)

 public:
  // Mover writes to Notes() directly, so remote calls and creations do not trigger this hook.
  std::function<void(const std::string&)> on;  // runs after each line is written

  void Note(const std::string& line) {
    // The line is stored before the hook runs, so lines caused by the hook itself land after the
    // one that triggered it.
    Notes().Add(line);
    if (on) on(line);
  }
  void OnConnectedToMaster() override { Note("connected"); }
  void OnFailedToConnect(int, const std::string& address) override { Note("failed to connect " + address); }
  void OnDisconnected(DisconnectCause cause) override { Note(std::string("disconnected ") + DisconnectCauseText(cause)); }
  void OnJoinedLobby() override { Note("joined lobby"); }
  void OnCreatedRoom() override { Note("created room"); }
  void OnJoinedRoom() override { Note("joined room"); }
  void OnCreateRoomFailed(int, const std::string& text) override { Note("create failed " + text); }
  void OnJoinRoomFailed(int, const std::string& text) override { Note("join failed " + text); }
  void OnJoinRandomFailed(int code, const std::string&) override { Note("join-random failed " + std::to_string(code)); }
  void OnLeftRoom() override { Note("left room"); }
  void OnPlayerEntered(const Player& p) override { Note("entered " + std::to_string(p.actor)); }
  void OnPlayerLeft(const Player& p) override { Note("left " + std::to_string(p.actor)); }
  void OnMasterSwitched(const Player& p) override { Note("master " + std::to_string(p.actor)); }
  void OnRoomPropertiesChanged(const ValueTextTable& t) override { Note("room props " + Value(t).ToString()); }
  void OnPlayerPropertiesChanged(const Player& p, const ValueTextTable& t) override {
    Note("player props " + std::to_string(p.actor) + " " + Value(t).ToString());
  }
  // A failed write to the room's own properties arrives with actor 0, hence "write failed 0" in
  // the property scenario.
  void OnPropertiesWriteFailed(int actor, const ValueTextTable&) override { Note("write failed " + std::to_string(actor)); }
  void OnEvent(int code, const Value& content, int sender) override {
    Note("event " + std::to_string(code) + " " + content.ToString() + " from " + std::to_string(sender));
  }
  void OnRefused(int code, const std::string&) override { Note("refused " + std::to_string(code)); }
  void OnFriendList(const std::vector<FriendInfo>& friends) override {
    std::string line = "friends";
    for (const auto& f : friends) {
      // One entry reads " p0-id online in alpha" or " nobody offline"; the room part is added only
      // for a friend who is in one.
      line += " " + f.userId + (f.online ? " online" : " offline") + (f.inRoom ? " in " + f.roomName : "");
    }
    Note(line);
  }
};

// Remote methods, creation callback and two stream values.
class Mover : public NetComponent {
  BC_COMPONENT(Mover, NetComponent)

 public:
  int speed = 0;
  std::string label;
  int extraReads = 0;  // how many values past the written ones it reads (over-reading)
  int skipReads = 0;   // how many written values it leaves unread (under-reading)
  int reads = 0;       // stream packets read
  bool wentBack = false;  // a read speed lower than the one before (a stale packet applied)

  // Three overloads share the text "Hit", and the kinds of the arguments pick one: int, then int
  // and string, then int, string and float.
  static void RegisterMethods(MethodBuilder<Mover>& m) {
    m.Method("Hit", &Mover::Hit);
    m.Method("Hit", &Mover::HitBy);
    m.Method("Hit", &Mover::HitByAt);
    m.Method("Say", &Mover::Say);
  }
  void Hit(int damage) { Record("hit " + std::to_string(damage)); }
  void HitBy(int damage, std::string who) { Record("hit " + std::to_string(damage) + " by " + who); }
  void HitByAt(int damage, std::string who, float at) {
    // Going through Value prints 0.5 as "0.5", where std::to_string would give "0.500000".
    Record("hit " + std::to_string(damage) + " by " + who + " at " + Value(at).ToString());
  }
  void Say(std::string text) { Record("say " + text); }

  double lastSentTime = -1.0;  // of the last remote call

  void Record(const std::string& what) {
    // Null when the method runs outside a remote call; the line then has no " from" part and
    // lastSentTime keeps its value.
    const MessageInfo* info = Client::Current().currentCall();
    if (info != nullptr) lastSentTime = info->sentTime;
    Notes().Add(what + (info != nullptr ? " from " + std::to_string(info->senderActor) : ""));
  }
  // Runs once per component, so a "Player" with its two Movers writes two identical lines for one
  // creation.
  void OnNetCreated(const MessageInfo& info) override {
    Notes().Add("created " + gameObject().name() + " by " + std::to_string(info.senderActor) + " data " +
                Value(view()->creationData()).ToString());
  }
  void ExchangeState(NetStream& stream, const MessageInfo&) override {
    if (stream.isWriting()) {
      stream.Write(speed);
      stream.Write(label);
      return;
    }
    ++reads;
    const int read = stream.Read<int>();
    // Must compare before speed is overwritten on the next line.
    if (read < speed) wentBack = true;
    speed = read;
    // The order mirrors the writing branch: speed first, then label. A skipped label keeps its
    // last value.
    if (skipReads == 0) label = stream.Read<std::string>();
    for (int i = 0; i < extraReads; ++i) stream.Read<float>();
    // Asked after all reads, so over-reading in any of them adds one "short" line per packet.
    if (stream.Short()) Notes().Add("short");
  }
};

// A scene with one networked car and two templates.
inline std::shared_ptr<AppContent> MakeNetContent() {
  auto c = std::make_shared<AppContent>();
  RegisterNetContent(*c);
  c->AddScene("Level", [] {
    GameObject* car = GameObject::Create("SceneCar");
    car->AddComponent<NetView>();
    car->AddComponent<Mover>();
    GameObject::Create("Listener")->AddComponent<Listener>();
  });
  c->AddTemplate("Player", [] {
    GameObject* p = GameObject::Create("Player");
    NetView* v = p->AddComponent<NetView>();
    Mover* m = p->AddComponent<Mover>();
    Mover* second = p->AddComponent<Mover>();
    // Both Movers share one view and each is observed, so the stream has a part for each of them.
    v->Observe(*m);
    v->Observe(*second);
    return p;
  });
  // A root with a disabled receiver and an inactive child holding another.
  c->AddTemplate("Truck", [] {
    GameObject* t = GameObject::Create("Truck");
    t->AddComponent<NetView>();
    t->AddComponent<Mover>();
    t->AddComponent<Mover>()->SetEnabled(false);
    GameObject* cab = GameObject::Create("Cab");
    cab->transform().SetParent(&t->transform());
    cab->AddComponent<Mover>();
    cab->SetActive(false);
    return t;
  });
  return c;
}

}  // namespace net_test
