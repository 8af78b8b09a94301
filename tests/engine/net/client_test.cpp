// The client on its own: stream framing, state texts, offline rooms, callbacks, views.

#include <gtest/gtest.h>

#include "engine/core/resources.h"
#include "net_fixture.h"

namespace net_test {
namespace {

// These tests cover the network client without a second device. The first two check plain values:
// streams split into parts, state texts and typed property reads. The OfflineTest cases switch the
// client to offline mode on one device, act on it and compare the lines that the callbacks left in
// the journal. Take empties that journal, so each comparison sees only what happened since the one
// before, and Frame runs the dispatch that delivers waiting callbacks.
TEST(NetStreamTest, EachPartStandsOnItsOwn) {
  struct Case {
    const char* name;
    int reads;  // values read from the first part, which holds two
    bool shortAfter;
  };
  // The first part holds 7 and "a". One read leaves "a" behind and four reads run past the end,
  // and neither may disturb the second part.
  for (const Case& c : {Case{"exact", 2, false}, Case{"under", 1, false}, Case{"over", 4, true}}) {
    NetStream out;
    out.BeginPart(0);
    out.Write(7);
    out.Write(std::string("a"));
    out.BeginPart(1);
    out.Write(2.5f);
    NetStream in(out.TakeParts());
    in.BeginPart(0);
    for (int i = 0; i < c.reads; ++i) in.ReadValue();
    EXPECT_EQ(in.Short(), c.shortAfter) << c.name;
    // Beginning a part goes to its first value and clears the short flag, so an over-read in one
    // part is not blamed on the next.
    in.BeginPart(1);
    EXPECT_EQ(in.Read<float>(), 2.5f) << c.name;
    EXPECT_FALSE(in.Short()) << c.name;
    EXPECT_EQ(in.Read<int>(), 0) << c.name;  // past the end: a default
    EXPECT_TRUE(in.Short()) << c.name;
  }
  // A stream read wants the exact type, so the mismatch yields the default 0 and sets the short
  // flag. ReadProperty below is more lenient and widens a byte to an int.
  NetStream kinds(std::vector<ValueList>{{Value(std::uint8_t{3})}});
  kinds.BeginPart(0);
  EXPECT_EQ(kinds.Read<int>(), 0);  // a byte is not an int
  EXPECT_TRUE(kinds.Short());
}

TEST(NetTypesTest, StateTextsAndTypedReads) {
  const std::vector<std::pair<ClientState, std::string>> texts = {
      {ClientState::NotConnected, "NotConnected"}, {ClientState::Connecting, "Connecting"},
      {ClientState::SigningIn, "SigningIn"},       {ClientState::Online, "Online"},
      {ClientState::EnteringLobby, "EnteringLobby"}, {ClientState::InLobby, "InLobby"},
      {ClientState::EnteringRoom, "EnteringRoom"}, {ClientState::InRoom, "InRoom"},
      {ClientState::LeavingRoom, "LeavingRoom"},   {ClientState::Closing, "Closing"}};
  for (const auto& [state, text] : texts) EXPECT_EQ(StateText(state), text);

  // The value 1 << 40 is beyond a 32-bit int and 1.5 is not an integer. Both give an empty result
  // when read as int, rather than a truncated or rounded number.
  ValueTextTable t{{"team", Value(std::uint8_t{1})}, {"big", Value(std::int64_t{1} << 40)}, {"f", Value(1.5f)}};
  EXPECT_EQ(ReadProperty<int>(t, "team"), 1);
  EXPECT_EQ(ReadProperty<std::uint8_t>(t, "team"), 1);
  EXPECT_EQ(ReadProperty<int>(t, "big"), std::nullopt);  // does not fit
  EXPECT_EQ(ReadProperty<int>(t, "f"), std::nullopt);
  EXPECT_EQ(ReadProperty<float>(t, "f"), 1.5f);
  EXPECT_EQ(ReadProperty<int>(t, "missing"), std::nullopt);
}

class OfflineTest : public ::testing::Test {
 protected:
  OfflineTest() : device_(DeviceSettings{}, MakeNetContent()), scope_(device_) {
    SceneManager::LoadScene("Level");
  }
  void Frame() { device_.Frame(1.0 / 60.0); }
  Client& client() { return Client::Current(); }
  std::vector<std::string> Take() { return Notes().Take(); }

  // Members are built in this order and destroyed in reverse, so the device exists before the
  // scope makes it current and outlives that scope.
  Device device_;
  Device::Scope scope_;
};

TEST_F(OfflineTest, ProjectSettingsLoad) {
  NetworkSettings& s = client().settings();
  EXPECT_EQ(s.appId, "bustcity");
  EXPECT_EQ(s.server, "inproc");
  EXPECT_EQ(s.regions.size(), 12u);
  EXPECT_DOUBLE_EQ(client().sendRate(), 20.0);
  EXPECT_DOUBLE_EQ(client().serializationRate(), 10.0);
}

TEST_F(OfflineTest, LocalRoomRunsEverythingHere) {
  // The connected state holds at once, while the callback that reports it comes a frame later.
  client().SetOfflineMode(true);
  EXPECT_TRUE(client().IsConnected());
  EXPECT_TRUE(Take().empty());  // callbacks wait for the dispatch
  Frame();
  EXPECT_EQ(Take(), std::vector<std::string>{"connected"});
  ASSERT_TRUE(client().CreateRoom("solo"));
  Frame();
  EXPECT_EQ(Take(), (std::vector<std::string>{"created room", "joined room"}));
  ASSERT_TRUE(client().IsInRoom());
  EXPECT_EQ(client().localActor(), 1);
  EXPECT_TRUE(client().IsMasterClient());
  EXPECT_EQ(client().Rtt(), 0);
  EXPECT_DOUBLE_EQ(client().Time(), device_.time().realTime);

  NetView* car = NetView::Find(1);  // scene 0, first view
  ASSERT_NE(car, nullptr);
  EXPECT_TRUE(car->IsScenePlaced());
  EXPECT_TRUE(car->IsControlledHere());
  car->Call("Hit", Target::All, 5);
  EXPECT_EQ(Take(), std::vector<std::string>{"hit 5 from 1"});  // ran inside the call
  // With nobody else in the room, Others reaches no one. AllInServiceOrder goes through the queue
  // even offline, so of these three calls only the one with 7 shows up, and only after the frame.
  car->Call("Hit", CallOptions{Target::Others}, 6);
  car->Call("Hit", CallOptions{Target::AllInServiceOrder}, 7, std::string("me"));
  car->Call("Hit", Target::All, 1.5f);  // no overload takes a float: dropped
  EXPECT_TRUE(Take().empty());
  Frame();
  EXPECT_EQ(Take(), std::vector<std::string>{"hit 7 by me from 1"});

  client().SetRoomProperties({{"LevelName", Value("Harbor")}});
  EXPECT_EQ(client().room()->Get<std::string>("LevelName"), "Harbor");  // read at once
  client().SendEvent(3, Value(9), EventOptions{EventReceivers::All});
  // With no options the event goes to the others, so event 4 leaves no line in the journal.
  client().SendEvent(4, Value(9));  // others: nobody
  // Code 200 is refused by the call itself, and no event follows in the frame.
  EXPECT_FALSE(client().SendEvent(200, Value(1)));
  Frame();
  EXPECT_EQ(Take(), (std::vector<std::string>{"room props {\"LevelName\": \"Harbor\"}", "event 3 9 from 1"}));

  GameObject* p = client().Create("Player", Vector3(1, 2, 3), Quaternion::identity, 0, {Value(42)});
  ASSERT_NE(p, nullptr);
  NetView* pv = p->GetComponent<NetView>();
  EXPECT_EQ(pv->id(), 100001);
  EXPECT_EQ(pv->ownerActor(), 1);
  EXPECT_EQ(pv->observed().size(), 2u);
  EXPECT_EQ(pv->observed()[0].get(), p->GetComponents<Mover>()[0]);  // points into the copy
  // Both lines are there before any frame has run: the creation callbacks run inside Create, with
  // the data already in place.
  EXPECT_EQ(Take(), (std::vector<std::string>{"created Player by 1 data [42]", "created Player by 1 data [42]"}));
  client().Destroy(*p);
  Frame();
  EXPECT_EQ(NetView::Find(100001), nullptr);

  client().LeaveRoom();
  Frame();
  EXPECT_EQ(Take(), std::vector<std::string>{"left room"});
  EXPECT_FALSE(client().IsInRoom());
}

TEST_F(OfflineTest, PausedQueueHoldsRoomTrafficOnly) {
  client().SetOfflineMode(true);
  client().CreateRoom("solo");
  Frame();
  Take();
  NetView* car = NetView::Find(1);
  // From here on, room traffic collects in the queue until the pause is lifted.
  client().PauseQueue(true);
  car->Call("Say", CallOptions{Target::AllInServiceOrder}, std::string("held"));
  client().SetRoomProperties({{"k", Value(1)}});
  // The leave waits in the queue as well, so the car can still be called on the next line.
  client().LeaveRoom();
  car->Call("Say", Target::All, std::string("now"));  // the local copy of All is not queued
  EXPECT_EQ(Take(), std::vector<std::string>{"say now from 1"});
  // Two frames show that the traffic is really held and not just one dispatch late.
  Frame();
  Frame();
  EXPECT_TRUE(Take().empty());
  // Whether the state already says leaving is left open, but the leave must not have finished.
  EXPECT_TRUE(client().IsInRoom() || client().state() == ClientState::LeavingRoom);
  client().PauseQueue(false);
  Frame();
  // The held items come out in the order they were issued, all in one frame, with the leave last.
  EXPECT_EQ(Take(), (std::vector<std::string>{"say held from 1", "room props {\"k\": 1}", "left room"}));
}

TEST_F(OfflineTest, ReceiversRegisterWhileEnabledAndMayLeaveDuringDispatch) {
  GameObject* second = GameObject::Create("Second");
  Listener* b = second->AddComponent<Listener>();
  // This listener came with the scene, which was loaded before Second was created, so it
  // registered first and is called first.
  Listener* a = GameObject::Find("Listener")->GetComponent<Listener>();
  // The first receiver disables the second during the callback: the second is skipped.
  a->on = [&](const std::string& line) {
    if (line == "connected") b->SetEnabled(false);
  };
  client().SetOfflineMode(true);
  Frame();
  EXPECT_EQ(Take(), std::vector<std::string>{"connected"});
  b->SetEnabled(true);  // registers again, after a
  a->on = nullptr;
  // The extra line marks the second receiver's turn, so the journal shows the order of the calls:
  // for each callback, first a's line, then b's line and its mark.
  b->on = [&](const std::string&) { Notes().Add("second"); };
  client().CreateRoom("solo");
  Frame();
  EXPECT_EQ(Take(), (std::vector<std::string>{"created room", "created room", "second", "joined room",
                                              "joined room", "second"}));
  // The destroyed object must drop out of the receivers: after this, leaving the room is noted
  // once, not twice.
  engine::Destroy(*second);
  Frame();
  client().LeaveRoom();
  Frame();
  EXPECT_EQ(Take(), std::vector<std::string>{"left room"});
}

}  // namespace
}  // namespace net_test
