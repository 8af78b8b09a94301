/*
 * Plays whole sessions against the service: sign-in, lobbies, rooms, objects, properties, calls,
 * streams, leaving and shutdown. A typical test seats two or three clients, clears the traffic
 * that caused, sends one request and reads what each client got. Actor numbers follow the order of
 * joining and view ids start at the actor number times 100000, so the literals in the messages
 * depend on that order. The last test runs the same service behind an in-process network, where a
 * client can fall silent without a farewell.
 */
#include "service_fixture.h"

#include "netservice/transport/inproc.h"

namespace netservice::testing {
namespace {

using engine::Value;

template <class T>
bool Is(const ServiceMessage& m) {
  return std::holds_alternative<T>(m);
}

TEST_F(ServiceTest, PartitionsKeepVersionsApartAndSignInChecksAppAndRegion) {
  const PeerId a = Client("a", "1.0");
  Send(a, CreateRoom{2, "r", {}, {}, {}});
  const PeerId b = Client("b", "2.0");
  Send(b, JoinLobby{4, {}});
  // "r" exists, but under version 1.0, so a 2.0 client sees an empty lobby.
  EXPECT_TRUE(Last<RoomList>(b).rooms.empty());
  Send(b, JoinRoom{5, "r", "", {}});
  EXPECT_EQ(Last<JoinFailed>(b).code, ErrorCode::RoomNotFound);
  Send(b, CreateRoom{6, "r", {}, {}, {}});  // the same name in another partition is free
  EXPECT_EQ(TakeAll<RoomJoined>(b).size(), 1u);

  // Connected by hand, because Client fills in an app id itself.
  const PeerId noApp = nextPeer++;
  service.OnConnected(noApp, now);
  Send(noApp, Authenticate{1, "", "1.0", "eu", "", "x"});
  EXPECT_EQ(Last<Disconnecting>(noApp).cause, DisconnectCause::InvalidAppId);
  EXPECT_TRUE(out.closed.count(noApp));

  const PeerId badRegion = Client("c", "1.0", "mars");
  // A bad region is answered with Refused, a missing app id with Disconnecting; the link is closed
  // in both cases.
  EXPECT_EQ(Last<Refused>(badRegion).code, ErrorCode::UnknownRegion);
  EXPECT_TRUE(out.closed.count(badRegion));

  // Unnamed users get unique ids; names are labels only.
  const PeerId d = Client("same");
  const PeerId e = Client("same");
  EXPECT_NE(Last<Authenticated>(d).userId, Last<Authenticated>(e).userId);
}

TEST_F(ServiceTest, StatisticsCountThePartitionOnLobbyJoinAndEveryFiveSeconds) {
  const PeerId host = Create("r");
  Join("r");
  const PeerId watcher = Client("w");
  Client("other", "2.0");
  Send(watcher, JoinLobby{1, {}});
  const Statistics s = Last<Statistics>(watcher);
  EXPECT_EQ(s.rooms, 1);
  // The host, the second player and the watcher. The fourth client runs version 2.0 and belongs to
  // another partition.
  EXPECT_EQ(s.playersOnline, 3);
  EXPECT_EQ(s.playersInRooms, 2);
  // Players outside rooms: 3 online less 2 in rooms.
  EXPECT_EQ(s.playersOnMaster, 1);
  Advance(4.9);
  EXPECT_TRUE(TakeAll<Statistics>(watcher).empty());
  // 4.9 + 0.2 = 5.1 seconds, just past one interval, so exactly one report is due.
  Advance(0.2);
  EXPECT_EQ(TakeAll<Statistics>(watcher).size(), 1u);
  EXPECT_TRUE(TakeAll<Statistics>(host).empty());  // nothing inside rooms
}

TEST_F(ServiceTest, JoinerGetsTheRoomThenTheCacheInOrderBeforeDirectCalls) {
  RoomOptions options;
  options.properties = {{"LevelName", Value("City")}};
  const PeerId master = Create("r", options, "m");
  Send(master, CreateObject{{100001}, "Player", {1, 2, 3}, {}, 0, {Value(std::uint8_t{4})}, false, 0});
  Send(master, CreateObject{{100002, 100003}, "Car", {}, {}, 0, {Value("red")}, true, 0});
  // Created and destroyed again before anyone joins, so neither the object nor its call "Open" may
  // show up in the replay.
  Send(master, CreateObject{{100004}, "Crate", {}, {}, 0, {}, false, 0});
  Send(master, Call{100002, "InAndOutEvent", CallTarget::All, 0, true, 0, {Value(1)}});
  Send(master, Call{100004, "Open", CallTarget::Others, 0, true, 0, {}});
  Send(master, Call{1001, "DoorEvent", CallTarget::Others, 0, true, 0, {Value(true)}});
  // The same method on the same view again: kept calls don't replace each other, and both are
  // replayed in the order they were made.
  Send(master, Call{100002, "InAndOutEvent", CallTarget::All, 0, true, 0, {Value(2)}});
  Send(master, DestroyObject{100004});  // its kept call goes with it
  for (int round = 0; round < 3; ++round) {
    // Remove followed by add keeps one event of this code, the last, with content 2. The removal
    // names the new round while the cached event holds the one before, so it doesn't depend on the
    // content. In round 0 there is nothing to remove, which is allowed.
    Send(master, RaiseEvent{199, Value(round), EventReceivers::Others, {}, EventCache::Remove, true, 0});
    Send(master, RaiseEvent{199, Value(round), EventReceivers::Others, {}, EventCache::Room, true, 0});
  }
  const PeerId early = Join("r", "early");
  // Leaves the early player with just the news of the next arrival.
  Clear();

  const PeerId late = Join("r", "late");
  // The early player sends the late one a direct call from "player entered".
  auto entered = TakeAll<PlayerEntered>(early);
  ASSERT_EQ(entered.size(), 1u);
  EXPECT_EQ(entered[0].player.actor, 3);
  // Actor 3 is the late player. The call is sent after the join, so it must arrive behind the
  // whole replay.
  Send(early, Call{1001, "Welcome", CallTarget::Player, 3, false, 0, {}});

  const auto got = Take(late);
  // The messages are flattened to text so that one comparison checks both content and order.
  // Another object, call or event would show up as an extra entry.
  std::vector<std::string> seen;
  for (const auto& m : got) {
    if (auto* j = std::get_if<RoomJoined>(&m)) {
      EXPECT_EQ(j->properties.at("LevelName"), Value("City"));
      // The joiner is counted too.
      EXPECT_EQ(j->players.size(), 3u);
      EXPECT_EQ(j->masterActor, 1);
      EXPECT_EQ(j->localActor, 3);
      seen.push_back("joined");
    } else if (auto* c = std::get_if<ObjectCreated>(&m)) {
      seen.push_back("create " + c->templateName + " owner " + std::to_string(c->owner));
    } else if (auto* k = std::get_if<CallRelayed>(&m)) {
      seen.push_back("call " + k->method + (k->args.empty() ? "" : " " + k->args[0].ToString()));
    } else if (auto* e = std::get_if<EventRelayed>(&m)) {
      seen.push_back("event " + std::to_string(e->code) + " " + e->content.ToString());
    }
  }
  // Owner 0 marks the room's own object. The call on scene view 1001 stands between the two calls
  // on the car, as it was made, so the order holds across views.
  const std::vector<std::string> expected = {
      "joined",          "create Player owner 1",  "create Car owner 0",    "call InAndOutEvent 1",
      "call DoorEvent True", "call InAndOutEvent 2", "event 199 2",          "call Welcome"};
  EXPECT_EQ(seen, expected);
}

TEST_F(ServiceTest, MasterLeavingSwitchesToTheLowestActorBeforeHisObjectsGo) {
  const PeerId first = Create("r", {}, "a");
  const PeerId second = Join("r", "b");
  const PeerId third = Join("r", "c");
  Send(first, CreateObject{{100001}, "Player", {}, {}, 0, {}, false, 0});
  Send(first, CreateObject{{100002}, "Car", {}, {}, 0, {}, true, 0});
  // Taken and then taken back, so the car has had another player as owner. It must still go back
  // to the room, not to that player, when the master leaves.
  Send(third, TakeOwnership{100002});
  Send(first, TakeOwnership{100002});  // the master drives the car when he leaves
  // Cached for as long as its sender stays, so it goes with him.
  Send(first, RaiseEvent{5, Value(1), EventReceivers::Others, {}, EventCache::WhileSenderStays, true, 0});
  Clear();

  Send(first, LeaveRoom{9, false});
  EXPECT_EQ(Last<LeftRoom>(first).request, 9u);
  // One message carries it all: who left, the new master, what was destroyed and what went back to
  // the room. A client needs no second message to know who runs the car.
  for (PeerId p : {second, third}) {
    const PlayerLeft left = Last<PlayerLeft>(p);
    EXPECT_EQ(left.actor, 1);
    EXPECT_EQ(left.masterActor, 2);
    EXPECT_EQ(left.destroyedViewIds, std::vector<std::int32_t>{100001});
    EXPECT_EQ(left.revertedViewIds, std::vector<std::int32_t>{100002});
  }
  // The new master runs the car: his stream goes out, the others' does not.
  Send(third, StreamPacket{100002, 1, 0, Bytes{1}});
  EXPECT_TRUE(TakeAll<StreamRelayed>(second).empty());
  Send(second, StreamPacket{100002, 2, 0, Bytes{2}});
  const auto relayed = TakeAll<StreamRelayed>(third);
  ASSERT_EQ(relayed.size(), 1u);
  EXPECT_EQ(relayed[0].sender, 2);

  // A late joiner gets the room's car and nothing of the leaver.
  const PeerId late = Join("r", "d");
  auto created = TakeAll<ObjectCreated>(late);
  // The leaver's "Player" is gone from the cache; the car stays because it belongs to the room.
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(created[0].templateName, "Car");
  // A player inside a room can't enter a lobby before leaving it.
  Send(late, JoinLobby{1, {}});
  EXPECT_EQ(Last<Refused>(late).code, ErrorCode::AlreadyInRoom);
}

TEST_F(ServiceTest, PropertiesMergeBroadcastChangedKeysAndConditionalWritesSerialise) {
  RoomOptions options;
  options.properties = {{"a", Value(1)}, {"b", Value(2)}};
  const PeerId p1 = Create("r", options);
  const PeerId p2 = Join("r");
  Clear();
  // "a" keeps its value and "gone" removes a key that isn't there, so neither is a change. What is
  // sent out is b from 2 to 3 and the new c.
  Send(p1, SetProperties{0, 0, {{"a", Value(1)}, {"b", Value(3)}, {"c", Value("x")}, {"gone", Value()}}, false, {}});
  // The sender is told as well, so both players apply the change from the same message.
  for (PeerId p : {p1, p2}) {
    const PropertiesChanged changed = Last<PropertiesChanged>(p);
    EXPECT_EQ(changed.sender, 1);
    EXPECT_EQ(changed.changes, (engine::ValueTextTable{{"b", Value(3)}, {"c", Value("x")}}));
  }
  // An empty value removes the key and is passed on as such, so the others remove it too.
  Send(p2, SetProperties{0, 0, {{"c", Value()}}, false, {}});
  EXPECT_EQ(Last<PropertiesChanged>(p1).changes, (engine::ValueTextTable{{"c", Value()}}));

  // Two simultaneous +1s from a score of 3: the first applies, the second learns the value.
  Send(p1, SetProperties{7, 0, {{"b", Value(4)}}, true, {{"b", Value(3)}}});
  // Still expects 3, but b is 4 by now. Nothing is written, and the answer brings the current
  // value to try again with.
  Send(p2, SetProperties{8, 0, {{"b", Value(4)}}, true, {{"b", Value(3)}}});
  const PropertiesFailed failed = Last<PropertiesFailed>(p2);
  EXPECT_EQ(failed.request, 8u);
  EXPECT_EQ(failed.current.at("b"), Value(4));
  // The retry starts from the value just learned, so both increments count: 3, 4, 5.
  Send(p2, SetProperties{9, 0, {{"b", Value(5)}}, true, {{"b", Value(4)}}});
  EXPECT_EQ(Last<PropertiesChanged>(p1).changes.at("b"), Value(5));
  // Expected absence.
  Send(p1, SetProperties{10, 0, {{"new", Value(1)}}, true, {{"new", Value()}}});
  EXPECT_EQ(Last<PropertiesChanged>(p2).changes.at("new"), Value(1));

  // Own player only.
  Send(p1, SetProperties{11, 1, {{"team", Value(std::uint8_t{1})}}, false, {}});
  EXPECT_EQ(Last<PropertiesChanged>(p2).actor, 1);
  Send(p1, SetProperties{12, 2, {{"team", Value(std::uint8_t{1})}}, false, {}});
  const Refused refused = Last<Refused>(p1);
  EXPECT_EQ(refused.code, ErrorCode::NotOwnPlayer);
  EXPECT_EQ(refused.request, 12u);
  // The check above emptied this player's messages, so anything found here would come from the
  // refused write.
  EXPECT_TRUE(TakeAll<PropertiesChanged>(p2).empty());
}

TEST_F(ServiceTest, CallsReachTheirTargetsStampedWithTheTrueSenderAndAClampedTime) {
  const PeerId p1 = Create("r");
  const PeerId p2 = Join("r");
  const PeerId p3 = Join("r");
  // Moves away from zero so that there is room for send times in the past.
  now = 100;
  Clear();
  struct Case {
    CallTarget target;
    std::int32_t actor;
    std::vector<bool> reaches;  // p1, p2, p3
  };
  // Sent by actor 2. Others leaves out the sender and All includes him; an actor number nobody has
  // reaches no one.
  const std::vector<Case> cases = {
      {CallTarget::Others, 0, {true, false, true}},
      {CallTarget::All, 0, {true, true, true}},
      {CallTarget::Master, 0, {true, false, false}},
      {CallTarget::Player, 3, {false, false, true}},
      {CallTarget::Player, 9, {false, false, false}},
  };
  for (const Case& c : cases) {
    Send(p2, Call{1001, "M", c.target, c.actor, false, 99.5, {}});
    const PeerId peers[] = {p1, p2, p3};
    for (int i = 0; i < 3; ++i) {
      const auto got = TakeAll<CallRelayed>(peers[i]);
      EXPECT_EQ(got.size(), c.reaches[i] ? 1u : 0u) << static_cast<int>(c.target) << " to " << i;
      if (!got.empty()) {
        EXPECT_EQ(got[0].sender, 2);
        // Half a second ago is plausible, so the time is passed on unchanged.
        EXPECT_EQ(got[0].sentTime, 99.5);
      }
    }
  }
  Send(p2, Call{1001, "M", CallTarget::Others, 0, false, 500, {}});
  // A time in the future is pulled back to the service's own, 100.
  EXPECT_EQ(Last<CallRelayed>(p1).sentTime, 100);
  Send(p2, Call{1001, "M", CallTarget::Others, 0, false, 3, {}});
  // A time long past is raised to two seconds ago, 100 - 2 = 98.
  EXPECT_EQ(Last<CallRelayed>(p1).sentTime, 98);
  Send(p2, Call{100001, "M", CallTarget::Others, 0, false, 100, {}});  // no such object
  EXPECT_TRUE(TakeAll<CallRelayed>(p1).empty());
}

TEST_F(ServiceTest, StreamsGoOnlyFromTheOwnerAndUnsequenced) {
  const PeerId p1 = Create("r");
  const PeerId p2 = Join("r");
  Send(p2, CreateObject{{200001}, "Player", {}, {}, 0, {}, false, 0});
  Clear();
  Send(p2, StreamPacket{200001, 1, 0, Bytes{1}});
  // Looks at the recorder directly, since Take returns the messages without their channel.
  ASSERT_EQ(out.sent[p1].size(), 1u);
  EXPECT_EQ(out.sent[p1][0].channel, Channel::Unsequenced);
  Clear();
  Send(p1, StreamPacket{200001, 2, 0, Bytes{2}});  // the master is not this view's owner
  Send(p2, StreamPacket{1001, 3, 0, Bytes{3}});    // scene views are run by the master
  EXPECT_TRUE(Take(p1).empty());
  // The sender hears nothing either: a stream from the wrong player is dropped without a refusal.
  EXPECT_TRUE(Take(p2).empty());
  Send(p1, TakeOwnership{200001});
  // Being master isn't enough to take a view that belongs to a player.
  EXPECT_EQ(Last<Refused>(p1).code, ErrorCode::PlayerOwnedView);
}

TEST_F(ServiceTest, DestroyAllObjectsSendsTheIdsAndLeavesNoKeptCalls) {
  const PeerId master = Create("r");
  const PeerId other = Join("r");
  Send(master, CreateObject{{100001}, "Car", {}, {}, 0, {}, true, 0});
  Send(other, CreateObject{{200001}, "Player", {}, {}, 0, {}, false, 0});
  // Kept on a scene view, which isn't a created object; it has to be forgotten all the same.
  Send(other, Call{1001, "DoorEvent", CallTarget::All, 0, true, 0, {}});
  Clear();
  Send(master, DestroyAllObjects{});
  // Objects of the room and of a player go together, listed by rising id.
  EXPECT_EQ(Last<ObjectsDestroyed>(other).viewIds, (std::vector<std::int32_t>{100001, 200001}));
  // The master asked for it and gets no copy.
  EXPECT_TRUE(TakeAll<ObjectsDestroyed>(master).empty());
  const PeerId late = Join("r");
  const auto got = Take(late);
  for (const auto& m : got) EXPECT_FALSE(Is<CallRelayed>(m) || Is<ObjectCreated>(m));
}

TEST_F(ServiceTest, InactivePlayersKeepTheirSeatUntilTheirTimeToLive) {
  RoomOptions options;
  options.playerTtl = 5;
  const PeerId p1 = Create("r", options);
  const PeerId p2 = Join("r");
  Send(p1, CreateObject{{100001}, "Player", {}, {}, 0, {}, false, 0});
  Clear();
  // The flag says that the player may come back, so the room holds the seat for playerTtl.
  Send(p1, LeaveRoom{1, true});
  PlayerLeft left = Last<PlayerLeft>(p2);
  EXPECT_TRUE(left.inactive);
  // The master's role moves on at once and doesn't wait for the seat to expire, while the objects
  // stay.
  EXPECT_EQ(left.masterActor, 2);
  EXPECT_TRUE(left.destroyedViewIds.empty());
  Advance(4.9);
  EXPECT_TRUE(TakeAll<PlayerLeft>(p2).empty());
  // 4.9 + 0.2 = 5.1 seconds, past the limit of 5. The player now leaves a second time, for good,
  // and the objects go with him.
  Advance(0.2);
  left = Last<PlayerLeft>(p2);
  EXPECT_FALSE(left.inactive);
  EXPECT_EQ(left.destroyedViewIds, std::vector<std::int32_t>{100001});
  // Actor numbers are never reused.
  const PeerId p3 = Join("r");
  EXPECT_EQ(Last<RoomJoined>(p3).localActor, 3);
}

TEST_F(ServiceTest, EmptyRoomsWaitTheirTimeToLive) {
  RoomOptions options;
  options.emptyRoomTtl = 3;
  const PeerId p = Create("kept", options);
  // No waiting time is set here, so this room ends with its last player.
  Create("gone");
  EXPECT_EQ(service.roomCount(), 2u);
  Send(p, LeaveRoom{1, false});
  const PeerId q = Client();
  Send(q, LeaveRoom{1, false});
  EXPECT_EQ(Last<Refused>(q).code, ErrorCode::NotInRoom);
  // Peer 2, because this was the second client to connect. A lost link empties the room just as
  // leaving does.
  service.OnDisconnected(2, LinkDown::Timeout, now);  // the creator of "gone"
  // "kept" is empty as well, but its 3 seconds have just begun.
  EXPECT_EQ(service.roomCount(), 1u);
  Advance(2.9);
  EXPECT_EQ(service.roomCount(), 1u);
  // 2.9 + 0.2 = 3.1 seconds, past the waiting time of 3.
  Advance(0.2);
  EXPECT_EQ(service.roomCount(), 0u);
}

TEST_F(ServiceTest, LobbyListsVisibleRoomsWithListedPropertiesOnly) {
  const PeerId watcher = Client("w");
  Send(watcher, JoinLobby{1, {}});
  // Drops the first, full list, so the checks below see updates alone.
  Clear();
  RoomOptions options;
  options.maxPlayers = 4;
  options.properties = {{"map", Value("City")}, {"secret", Value(1)}};
  options.lobbyKeys = {"map"};
  options.password = "pw";
  const PeerId host = Create("listed", options);
  RoomOptions hidden;
  hidden.visible = false;
  Create("hidden", hidden);
  auto updates = TakeAll<RoomList>(watcher);
  // One update for two new rooms: the invisible one sends nothing.
  ASSERT_EQ(updates.size(), 1u);
  const RoomListEntry entry = updates[0].rooms.at(0);
  EXPECT_EQ(entry.name, "listed");
  EXPECT_EQ(entry.playerCount, 1);
  EXPECT_EQ(entry.maxPlayers, 4);
  // Watchers learn that there is a password, and "secret" stays out because it isn't among the
  // lobby keys.
  EXPECT_TRUE(entry.hasPassword);
  EXPECT_EQ(entry.properties, (engine::ValueTextTable{{"map", Value("City")}}));

  // The flags come in pairs, whether to change and the new value: this closes the room and leaves
  // visibility alone.
  Send(host, SetRoomFlags{true, false, false, true});  // closed: still listed
  updates = TakeAll<RoomList>(watcher);
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_FALSE(updates[0].rooms.at(0).open);
  EXPECT_FALSE(updates[0].rooms.at(0).removed);
  Send(host, SetRoomFlags{false, false, true, false});  // invisible: removed, once
  // "map" is a listed key, but the room has left the list, so the change must not bring a second
  // update.
  Send(host, SetProperties{0, 0, {{"map", Value("Harbour")}}, false, {}});
  updates = TakeAll<RoomList>(watcher);
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_TRUE(updates[0].rooms.at(0).removed);
}

TEST_F(ServiceTest, FriendsAreLookedUpInRequestOrder) {
  const PeerId a = nextPeer++;
  service.OnConnected(a, now);
  // Signed in by hand to set a user id; "alice" differs from the nickname "Alice", and the lookup
  // goes by the id.
  Send(a, Authenticate{1, "app", "1.0", "eu", "alice", "Alice"});
  Send(a, CreateRoom{2, "r", {}, {}, {}});
  const PeerId b = nextPeer++;
  service.OnConnected(b, now);
  Send(b, Authenticate{1, "app", "1.0", "eu", "bob", "Bob"});
  Send(b, LookUpFriends{3, {"nobody", "alice", "bob"}});
  const FriendsFound found = Last<FriendsFound>(b);
  // An unknown id still gets an entry, so the answers line up with the question by index.
  ASSERT_EQ(found.friends.size(), 3u);
  EXPECT_FALSE(found.friends[0].online);
  EXPECT_TRUE(found.friends[1].inRoom);
  EXPECT_EQ(found.friends[1].roomName, "r");
  EXPECT_TRUE(found.friends[2].online);
  EXPECT_FALSE(found.friends[2].inRoom);
  // Too long a list is refused as a whole, not cut short.
  Send(b, LookUpFriends{4, std::vector<std::string>(65, "x")});
  EXPECT_EQ(Last<Refused>(b).code, ErrorCode::TooManyFriends);
}

TEST_F(ServiceTest, KickedPlayerIsToldAndLeavesAsUsual) {
  const PeerId master = Create("r");
  const PeerId target = Join("r");
  Clear();
  // The number is the actor, not the peer id.
  Send(master, Kick{2});
  EXPECT_EQ(Last<Disconnecting>(target).cause, DisconnectCause::Kicked);
  EXPECT_TRUE(out.closed.count(target));
  // To those who stay, a kick looks like any other departure.
  EXPECT_EQ(Last<PlayerLeft>(master).actor, 2);
}

TEST_F(ServiceTest, ShutdownTellsEveryClient) {
  const PeerId a = Create("r");
  const PeerId b = Client();
  service.Shutdown(now);
  // One client is in a room and one is not; both must be told and closed.
  for (PeerId p : {a, b}) {
    EXPECT_EQ(Last<Disconnecting>(p).cause, DisconnectCause::ServerShutdown);
    EXPECT_TRUE(out.closed.count(p));
  }
  EXPECT_EQ(service.clientCount(), 0u);
}

TEST_F(ServiceTest, PingAnswersWithServiceTimeFromItsStart) {
  Recorder recorder;
  // A second service, started at 50, because the fixture's starts at 0 and couldn't tell elapsed
  // time from clock time.
  Service late(recorder, {}, 50.0);
  late.OnConnected(1, 50);
  // The client hasn't signed in, and the ping is answered even so.
  late.Receive(1, Ping{3.0, 7}, 52.5);
  const auto& sent = recorder.sent[1];
  ASSERT_EQ(sent.size(), 1u);
  const Pong pong = std::get<Pong>(sent[0].message);
  EXPECT_EQ(pong.clientTime, 3.0);
  EXPECT_EQ(pong.sequence, 7u);
  // 52.5 - 50 = 2.5. Client time and sequence come back as sent, so the client can match the
  // answer and work out the delay.
  EXPECT_EQ(pong.serviceTime, 2.5);
}

}  // namespace
}  // namespace netservice::testing

namespace netservice {
namespace {

// The service behind the in-process network: a device that vanishes times out, and the
// room goes on without it.
TEST(ServiceOverInProc, AKilledDeviceTimesOutOfItsRoom) {
  InProcNetwork net(5, 10.0);
  HostOutput output(net.host());
  Service service(output);
  const LinkConditions link{0.02, 0.005, 0};
  auto a = net.Open(link, link);
  auto b = net.Open(link, link);
  std::vector<ServiceMessage> gotByB;
  double now = 0;
  // Steps of 10 ms in a fixed order: the network moves on, the service handles what arrived, then
  // both links are emptied. The captured clock goes on from one call to the next.
  auto run = [&](double seconds) {
    for (const double end = now + seconds; now < end; now += 0.01) {
      net.Advance(now);
      service.Pump(net.host(), now);
      while (auto e = a->Poll()) {}
      while (auto e = b->Poll()) {
        if (e->kind == LinkEventKind::Received) gotByB.push_back(*DecodeServiceMessage(e->data));
      }
    }
  };
  auto send = [](InProcLink& l, const ClientMessage& m) { l.Send(ChannelFor(m), Encode(m)); };
  send(*a, Authenticate{1, "app", "1", "eu", "", "a"});
  send(*a, CreateRoom{2, "r", {}, {}, {}});
  // Gives the room time to exist before the second client asks for it.
  run(0.2);
  send(*b, Authenticate{1, "app", "1", "eu", "", "b"});
  send(*b, JoinRoom{2, "r", "", {}});
  run(0.2);
  // No farewell is sent, so the service can learn of it through silence alone.
  net.Kill(a->id());
  // 9.5 seconds is still short of the network's 10; the extra second further down brings the
  // silence to 10.5.
  run(9.5);
  // Requires the new master in the same message, so the room must have passed to actor 2 and not
  // just lost actor 1.
  auto left = [&] {
    for (const auto& m : gotByB) {
      if (auto* l = std::get_if<PlayerLeft>(&m)) return l->actor == 1 && l->masterActor == 2;
    }
    return false;
  };
  EXPECT_FALSE(left());
  run(1.0);
  EXPECT_TRUE(left());
  // The silent client is gone from the service as a whole, not just from its room.
  EXPECT_EQ(service.clientCount(), 1u);
}

}  // namespace
}  // namespace netservice
