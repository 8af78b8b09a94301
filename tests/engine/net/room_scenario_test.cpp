// Several devices against the in-process service: partitions, statistics, leaving, the
// paused queue and properties.

#include "harness_fixture.h"

namespace net_test {
namespace {

// An absent line yields lines.size(). In an "A before B" check with EXPECT_LT, a missing A
// therefore fails, but a missing B would pass, so wait for B first.
std::size_t IndexOf(const std::vector<std::string>& lines, const std::string& line) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] == line) return i;
  }
  return lines.size();
}

TEST_F(HarnessTest, VersionsAreApartAndStatisticsCountTheirPartition) {
  Start(4);
  // Devices 0 and 2 share version "1.0" while device 1 is alone on "2.0"; every count below
  // follows from this split.
  Connect(0, "1.0");
  Connect(1, "2.0");
  Connect(2, "1.0");
  ASSERT_TRUE(C(0).CreateRoom("alpha"));
  Until([&] { return C(0).IsInRoom(); });
  ASSERT_TRUE(C(1).JoinLobby());
  ASSERT_TRUE(C(2).JoinLobby());
  Until([&] { return C(1).IsInLobby() && C(2).IsInLobby() && !C(2).roomList().empty(); });
  // Device 2 already has its list here. The extra half second gives a wrong entry time to reach
  // device 1, so that its empty list means something.
  RunFor(0.5);
  EXPECT_TRUE(C(1).roomList().empty());
  ASSERT_EQ(C(2).roomList().size(), 1u);
  EXPECT_EQ(C(2).roomList()[0].name, "alpha");
  // True only says that the request went out; the refusal comes later as a callback.
  ASSERT_TRUE(C(1).JoinRoom("alpha"));
  Until([&] { return J(1).HasPrefix("join failed"); });
  EXPECT_FALSE(C(1).IsInRoom());

  // Version "1.0" has two players online: device 0 inside "alpha" and device 2 in the lobby, hence
  // one in rooms and one on the master. Device 1 counts only itself and no rooms.
  Until([&] { return C(2).statistics().playersOnline == 2; }, 12.0);
  EXPECT_EQ(C(2).statistics().rooms, 1);
  EXPECT_EQ(C(2).statistics().playersInRooms, 1);
  EXPECT_EQ(C(2).statistics().playersOnMaster, 1);
  EXPECT_EQ(C(1).statistics().rooms, 0);
  EXPECT_EQ(C(1).statistics().playersOnline, 1);

  ASSERT_TRUE(C(1).LookUpFriends({"nobody", "p0-id", "p2-id"}));
  EXPECT_FALSE(C(1).LookUpFriends({"p2-id"}));  // one look-up at a time
  // Device 2 has no look-up pending, so this refusal is about the list itself. It does not occupy
  // the single slot either, as device 2's next look-up is answered.
  EXPECT_FALSE(C(2).LookUpFriends(std::vector<std::string>(65, "x")));
  Until([&] { return J(1).HasPrefix("friends"); });
  // Another version is another world.
  EXPECT_EQ(J(1).lines.back(), "friends nobody offline p0-id offline p2-id offline");
  C(2).LookUpFriends({"nobody", "p0-id"});
  Until([&] { return J(2).HasPrefix("friends"); });
  EXPECT_EQ(J(2).lines.back(), "friends nobody offline p0-id online in alpha");

  // A goodbye reaches the service at once.
  const std::size_t clients = h().service().clientCount();
  C(2).Disconnect();
  // Half a second is much shorter than the disconnect timeout, so the client count can drop this
  // soon only through the goodbye.
  RunFor(0.5);
  EXPECT_TRUE(J(2).Has("disconnected Requested"));
  EXPECT_EQ(h().service().clientCount(), clients - 1);
  // Device 2 has to be online again to be among those who hear of the restart.
  Connect(2, "1.0");

  // A restarted service forgets everyone.
  h().RestartService();
  Until([&] { return J(0).Has("disconnected ServerShutdown") && J(2).Has("disconnected ServerShutdown"); });
  EXPECT_FALSE(C(0).IsInRoom());
  Connect(0, "1.0");

  // No app id: the client connects nowhere.
  C(3).settings().appId.clear();
  EXPECT_FALSE(C(3).Connect("eu"));
  EXPECT_FALSE(C(3).Connect("mars"));
  RunFor(1.0);
  EXPECT_EQ(C(3).state(), ClientState::NotConnected);
  // The state alone would not reveal an attempt that was made and given up; a count of zero sent
  // messages does.
  EXPECT_EQ(h().counters(3).messagesUp, 0u);
}

TEST_F(HarnessTest, AFullServiceTellsTheNewcomerWhyBeforeHeSignsIn) {
  sim::HarnessOptions options;
  options.service.maxClients = 1;
  Start(2, options);
  Connect(0);
  // Starting the attempt succeeds. Device 0 holds the only place, so the refusal follows as a
  // disconnect with its own cause and not as a failed connection.
  ASSERT_TRUE(C(1).Connect("eu"));
  Until([&] { return J(1).Has("disconnected ServerFull"); });
  EXPECT_FALSE(J(1).HasPrefix("failed to connect"));
  EXPECT_EQ(C(1).state(), ClientState::NotConnected);
  EXPECT_EQ(C(1).disconnectCause(), DisconnectCause::ServerFull);
}

TEST_F(HarnessTest, MasterLeavingSwitchesFirstThenReportsTheLeaverWithHisObjects) {
  Start(3);
  JoinAll(3);
  // Devices 0 and 2 get team 0 and device 1 gets team 1, so team 0 has two players until device 0
  // leaves.
  for (int i = 0; i < 3; ++i) C(i).SetLocalPlayerProperties({{"team", Value(std::uint8_t(i % 2))}});
  On(0, [&] {
    C(0).Create("Player", Vector3(0, 0, 0), Quaternion::identity);
    NetView::Find(1)->TakeOwnership();  // he drives the scene car
  });
  Until([&] { return On(1, [] { return NetView::Find(100001) != nullptr; }) &&
                     On(2, [] { return NetView::Find(100001) != nullptr; }) &&
                     On(2, [] { return NetView::Find(1)->ownerActor() == 1; }); });
  Until([&] { return C(1).TeamPlayers(0).size() == 2; });

  std::vector<std::string> during;
  // Looks at the room from inside the "left 1" callback. By then the leaver is out of the team
  // count, 2 down to 1, but his object still exists and he still owns the car, so a game can read
  // them while handling his departure.
  L(1).on = [&](const std::string& line) {
    if (line != "left 1") return;
    during.push_back("team0 " + std::to_string(C(1).TeamPlayers(0).size()));
    during.push_back(std::string("object ") + (NetView::Find(100001) != nullptr ? "there" : "gone"));
    during.push_back("car owner " + std::to_string(NetView::Find(1)->ownerActor()));
  };
  C(0).LeaveRoom();
  Until([&] { return J(1).Has("left 1") && J(2).Has("left 1"); });
  for (int i : {1, 2}) {
    auto lines = J(i).Take();
    EXPECT_LT(IndexOf(lines, "master 2"), IndexOf(lines, "left 1")) << i;
  }
  EXPECT_EQ(during, (std::vector<std::string>{"team0 1", "object there", "car owner 1"}));
  // The objects are cleaned up after the callback, so time has to pass before checking that they
  // are gone.
  RunFor(0.2);
  for (int i : {1, 2}) {
    On(i, [&] {
      EXPECT_EQ(NetView::Find(100001), nullptr) << i;
      NetView* car = NetView::Find(1);
      // The scene car outlives its owner: it falls back to owner 0 and is controlled by the new
      // master, device 1.
      EXPECT_EQ(car->ownerActor(), 0) << i;
      EXPECT_EQ(car->IsControlledHere(), i == 1) << i;
    });
  }
  EXPECT_TRUE(C(1).IsMasterClient());
  EXPECT_EQ(C(2).GetPlayer(2)->nickname, "p1");

  // A device that vanishes is noticed after the disconnect timeout.
  h().KillDevice(2);
  // A killed device says no goodbye, so after five seconds it is still listed as a player.
  RunFor(5.0);
  EXPECT_EQ(C(1).PlayerList().size(), 2u);
  Until([&] { return J(1).Has("left 3"); }, 10.0);
  EXPECT_EQ(C(1).PlayerList().size(), 1u);
}

TEST_F(HarnessTest, InactiveLeaverKeepsHisObjectsUntilHisTimeRunsOut) {
  Start(2);
  RoomOptions options;
  options.playerTtl = 3.0;
  JoinAll(2, options);
  On(1, [&] { C(1).Create("Player", Vector3(0, 0, 0), Quaternion::identity); });
  Until([&] { return On(0, [] { return NetView::Find(200001) != nullptr; }); });
  // Leaving with true makes him inactive. The others hear "left 2" and the list shrinks at once,
  // but his object stays for the playerTtl of three seconds.
  C(1).LeaveRoom(true);
  Until([&] { return J(0).Has("left 2"); });
  EXPECT_EQ(C(0).PlayerList().size(), 1u);
  RunFor(1.0);
  // One second is well inside the three, so the object must still be there; the wait below then
  // covers its removal.
  EXPECT_TRUE(On(0, [] { return NetView::Find(200001) != nullptr; }));
  Until([&] { return On(0, [] { return NetView::Find(200001) == nullptr; }); }, 5.0);
}

TEST_F(HarnessTest, PausedQueueHoldsRoomTrafficUntilResumed) {
  Start(3);
  JoinAll(2);
  Connect(2);
  J(2).Take();
  L(2).on = [&](const std::string& line) {
    // Pausing from inside the callback leaves no gap in which room traffic could slip in between
    // joining and the pause.
    if (line == "joined room") C(2).PauseQueue(true);
  };
  ASSERT_TRUE(C(2).JoinRoom("room"));
  Until([&] { return C(2).IsInRoom(); });
  On(0, [&] {
    NetView::Find(1)->Call("Say", CallOptions(Target::Others), std::string("held"));
    C(0).Create("Player", Vector3(0, 0, 0), Quaternion::identity, 0, {Value(3)});
    C(0).SetRoomProperties({{"round", Value(2)}});
  });
  RunFor(1.0);
  // The client's own leave waits behind the held traffic as well, so "left room" comes last once
  // the queue resumes.
  C(2).LeaveRoom();
  RunFor(1.0);
  EXPECT_EQ(J(2).Take(), std::vector<std::string>{"joined room"});
  // Either state will do, as long as the leave has not completed while the queue is held.
  EXPECT_TRUE(C(2).IsInRoom() || C(2).state() == ClientState::LeavingRoom);
  C(2).PauseQueue(false);
  RunFor(0.1);
  EXPECT_EQ(J(2).Take(), (std::vector<std::string>{"say held from 1", "created Player by 1 data [3]",
                                                   "created Player by 1 data [3]",
                                                   "room props {\"round\": 2}", "left room"}));

  // A disconnect is never held and ends the pause.
  C(1).PauseQueue(true);
  // Actor 2 is device 1, the one that has just paused its queue.
  ASSERT_TRUE(C(0).Kick(2));
  Until([&] { return J(1).Has("disconnected Kicked"); });
  EXPECT_FALSE(C(1).queuePaused());
  EXPECT_EQ(C(1).state(), ClientState::NotConnected);
}

TEST_F(HarnessTest, PausedQueueKeepsTheNewestStreamPerViewAndStillAnswersFriends) {
  Start(2);
  JoinAll(2);
  Mover* mine = On(0, [&] { return C(0).Create("Player", Vector3(0, 0, 0), Quaternion::identity)->GetComponent<Mover>(); });
  Mover* theirs = nullptr;
  Until([&] {
    return On(1, [&] {
      NetView* v = NetView::Find(100001);
      if (v != nullptr) theirs = v->gameObject().GetComponent<Mover>();
      // Waits for a first packet as well, so that the stream is known to flow before the pause.
      return theirs != nullptr && theirs->reads > 0;
    });
  });
  C(1).PauseQueue(true);
  const int before = theirs->reads;
  for (int i = 1; i <= 120; ++i) {
    mine->speed = i;
    h().Step();
  }
  // A value outside the loop's 1 to 120, so reading 500 later proves that the newest packet was
  // the one kept.
  mine->speed = 500;
  RunFor(0.3);
  On(0, [&] {
    // With the stream off, no fresh packet can arrive after the resume and raise the count above
    // one.
    mine->view()->sync = SyncMode::Off;
    C(0).SendEvent(1, Value(1));
  });
  J(1).Take();
  // The answer to a look-up is not room traffic, so it passes the paused queue while the event
  // sent above stays held.
  ASSERT_TRUE(C(1).LookUpFriends({"p0-id"}));
  RunFor(0.5);
  EXPECT_EQ(J(1).Take(), std::vector<std::string>{"friends p0-id online in room"});
  EXPECT_EQ(theirs->reads, before);
  C(1).PauseQueue(false);
  RunFor(0.1);
  EXPECT_EQ(theirs->reads, before + 1);  // one packet of the two seconds: the newest
  EXPECT_EQ(theirs->speed, 500);
  EXPECT_EQ(J(1).Take(), std::vector<std::string>{"event 1 1 from 1"});
}

// What a voice roster reads: one player-owned object per player, named by its owner's
// current nickname, gone with him.
TEST_F(HarnessTest, EachPlayersObjectCarriesHisNicknameAndGoesWithHim) {
  Start(4);
  JoinAll(2);
  // A nickname set while signing in still reaches the service.
  ASSERT_TRUE(C(2).Connect("eu"));
  // Catches the client in the middle of signing in, which is the moment the new nickname has to
  // survive.
  Until([&] { return C(2).state() == ClientState::SigningIn; });
  C(2).SetNickname("late");
  Until([&] { return C(2).state() == ClientState::Online; });
  ASSERT_TRUE(C(2).JoinRoom("room"));
  Until([&] { return C(2).IsInRoom(); });
  for (int i = 0; i < 3; ++i) On(i, [&] { C(i).Create("Player", Vector3(0, 0, 0), Quaternion::identity); });
  auto roster = [&](int i) {
    return On(i, [&] {
      std::vector<std::string> names;
      for (int actor = 1; actor <= 3; ++actor) {
        // An actor's first object has the id actor * 100000 + 1, so actors 1 to 3 own 100001,
        // 200001 and 300001.
        NetView* v = NetView::Find(actor * 100000 + 1);
        if (v == nullptr) continue;
        // The name is looked up through the owner on each reading, so a rename shows without
        // creating the object again.
        const Player* owner = C(i).GetPlayer(v->ownerActor());
        names.push_back(owner != nullptr ? owner->nickname : "?");
      }
      return names;
    });
  };
  using Names = std::vector<std::string>;
  Until([&] { return roster(0) == Names{"p0", "p1", "late"} && roster(1) == roster(0) && roster(2) == roster(0); });

  C(1).SetNickname("robber");
  // The renamed device sees its own new name at once; the others are waited for.
  EXPECT_EQ(roster(1), (Names{"p0", "robber", "late"}));
  Until([&] { return roster(0) == roster(1) && roster(2) == roster(1); });
  Connect(3);
  ASSERT_TRUE(C(3).JoinRoom("room"));
  Until([&] { return roster(3) == Names{"p0", "robber", "late"}; });

  C(2).LeaveRoom();
  Until([&] { return roster(0) == Names{"p0", "robber"} && roster(1) == roster(0) && roster(3) == roster(0); });
}

TEST_F(HarnessTest, PropertiesMergeConvergeAndStayWithTheirOwner) {
  Start(2);
  JoinAll(2);
  C(0).SetRoomProperties({{"a", Value(1)}, {"b", Value(2)}});
  EXPECT_EQ(C(0).room()->Get<int>("a"), 1);  // the writer reads its write at once
  RunFor(0.2);
  // A null value removes its key. The broadcast still carries "a": null, but the table afterwards
  // holds only b = 3.
  C(0).SetRoomProperties({{"b", Value(3)}, {"a", Value()}});
  Until([&] { return J(1).lines.size() == 2; });
  EXPECT_EQ(J(1).Take(), (std::vector<std::string>{"room props {\"a\": 1, \"b\": 2}", "room props {\"a\": null, \"b\": 3}"}));
  EXPECT_EQ(C(1).room()->properties, (ValueTextTable{{"b", Value(3)}}));
  EXPECT_EQ(J(0).Take().size(), 2u);  // the writer gets the broadcast too

  // Two +1s at the same instant, each retried from the current value when it loses.
  C(0).SetRoomProperties({{"score", Value(0)}});
  Until([&] { return C(1).room()->Get<int>("score") == 0; });
  auto addOne = [&](int i) {
    // The second table holds the values the write expects to find. Both devices read 0 and try to
    // write 1; the first one wins, the other gets "write failed 0", reads 1 and writes 2.
    const int current = C(i).room()->Get<int>("score").value_or(0);
    C(i).SetRoomProperties({{"score", Value(current + 1)}}, {{"score", Value(current)}});
  };
  for (int i : {0, 1}) {
    // The index is captured by value because the hook outlives this loop.
    L(i).on = [&, i](const std::string& line) {
      if (line == "write failed 0") addOne(i);
    };
  }
  addOne(0);
  addOne(1);
  Until([&] { return C(0).room()->Get<int>("score") == 2 && C(1).room()->Get<int>("score") == 2; });
  // Leaves time for a surplus retry to show up as a 3.
  RunFor(0.5);
  EXPECT_EQ(C(0).room()->Get<int>("score"), 2);

  // Only a player's own properties are his to write.
  C(1).SetPlayerProperties(1, {{"kills", Value(9)}});
  Until([&] { return J(1).HasPrefix("refused"); });
  // Gives a wrongly accepted write time to spread before both devices are checked.
  RunFor(0.2);
  EXPECT_FALSE(C(0).LocalPlayer()->Get<int>("kills").has_value());
  EXPECT_FALSE(C(1).GetPlayer(1)->Get<int>("kills").has_value());

  // The local player's properties go with him into the next room.
  C(1).SetLocalPlayerProperties({{"team", Value(std::uint8_t{1})}});
  C(1).LeaveRoom();
  Until([&] { return !C(1).IsInRoom() && C(1).IsReady(); });
  EXPECT_EQ(ReadInteger(C(1).localProperties(), "team"), 1);
  ASSERT_TRUE(C(1).JoinRoom("room"));
  // Coming back to the same room, device 1 gets the new actor number 3 and not its former 2.
  Until([&] { return C(0).GetPlayer(3) != nullptr; });
  EXPECT_EQ(C(0).GetPlayer(3)->Get<std::uint8_t>("team"), 1);
}

}  // namespace
}  // namespace net_test
