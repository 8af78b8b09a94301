/*
 * Watches devices play matches and judges the result. Follow hangs a handler on each device's
 * Commit phase, which compares the frame's client, scene and controller state with the device's
 * Record and writes down changes: scenes, matches, rounds, spawns, round ends, disconnects. Done
 * reads the records to tell when the run may stop. Report, Lines and Checks are computed from them
 * on demand, with Rooms regrouping the per-device rounds by room. PrepareRoadDevice and Follow
 * belong before a device's first frame, and the records are best read between frames.
 */
#include "apps/bustcity-sim/match_road.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <tuple>
#include <utility>

#include "content/match_scenes.h"
#include "engine/core/object.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "engine/core/text.h"
#include "engine/net/client.h"
#include "engine/net/view.h"
#include "engine/render/top_down.h"
#include "game/foundation/autopilot.h"
#include "game/foundation/team.h"
#include "game/match/kz_game_controller.h"
#include "game/match/kz_lobby.h"
#include "game/match/kz_lobby_ui_v2.h"
#include "game/match/kz_round_time.h"
#include "game/match/kz_spawn_point.h"
#include "game/match/lobby_settings.h"
#include "game/players/human_player.h"

namespace simulator {

namespace {

// Enters the tolerance of the roundEnds check and nothing else here, so it has to match the step
// the simulation really uses.
constexpr double kPhysicsStep = 0.02;
// Picks the player objects out of all networked views when names are placed on the picture.
constexpr const char* kPlayerTemplate = "MPlayer3";
// Metres a label's character and line take in the round-end picture at 1 px per metre.
constexpr float kLabelCharWidth = 7.0f;
constexpr float kLabelLineHeight = 14.0f;
// Seconds between two points of a player's trail in the round-end picture.
constexpr double kTrailPeriod = 1.0;

// A number that is neither Police nor Gang reads "none", so an undecided winner and a player
// without a team still give printable text.
std::string TeamName(int team) {
  switch (static_cast<game::Team>(team)) {
    case game::Team::Police: return "Police";
    case game::Team::Gang: return "Gang";
    default: return "none";
  }
}

// An empty reference counts as not active, so callers need no check of their own.
bool Active(const engine::Ref<engine::GameObject>& go) { return go && go->activeInHierarchy(); }

std::string Seconds(double t) { return engine::Format("{0:F1}", t); }

}  // namespace

// All that is known of one device, written by its own phase handler alone. Times come from the
// shared clock; -1 means "has not happened", and since 0 is a valid time the tests are for below
// 0.
struct MatchRoad::Record {
  struct Round {
    std::string level;
    std::string nextLevel;
    double enteredAt = -1.0;
    double spawnedAt = -1.0;
    // Taken at the moment of the spawn and not updated, so a later change of master leaves the
    // spawn order check unaffected.
    bool masterAtSpawn = false;
    int team = 0;
    double endedAt = -1.0;
    double leftAt = -1.0;  // the level was left before the round ended on this device
    std::string winner;
    int c0AtStart = -1;
    int c0Last = -1;  // the last round counter seen in the level: after its end, the raised one
    // Device 0's view of every player object's way through the level, by view id, with the
    // player's team, for the round-end picture.
    std::map<int, std::pair<int, std::vector<engine::Vector3>>> trails;
    // Starting at 0 makes the first frame in the level record a point.
    double nextTrailAt = 0.0;
  };
  // One stay in a room, up to the return to the menu. A set backInMenuAt also closes the match: a
  // level entered after that opens a new one, even in a room of the same name.
  struct Match {
    std::string room;
    int actor = 0;
    std::vector<Round> rounds;
    double backInMenuAt = -1.0;
  };
  struct Disconnect {
    std::string cause;
    double time = 0.0;
  };

  engine::Device* device = nullptr;
  std::string name;
  std::string nickname;
  // The last number held in a room. It stays after the room is left, because the checks use it to
  // order players with equal nicknames.
  int actor = 0;
  std::vector<std::pair<std::string, double>> scenes;
  std::vector<Match> matches;
  std::vector<Disconnect> disconnects;
  engine::net::ClientState lastState = engine::net::ClientState::NotConnected;
  // Whether the last frame had both a controller and a room. The handler reads the old value
  // before it sets the new one, which is how it sees a level being entered or left.
  bool inLevel = false;
  // The state in the last frame: the main window, the connection, the queue, the failure panel.
  bool mainShown = false;
  bool inLobby = false;
  bool queueRunning = false;
  bool failureShown = false;
  bool fromGame = false;
  int matchesWanted = 0;

  bool AtRest() const { return mainShown && inLobby && queueRunning && !failureShown; }
  // Needs enough matches, each one closed by the menu, and the device at rest now. Closed matches
  // alone are not enough: the lobby screen can exist before its main window shows or the client is
  // in the lobby.
  bool Finished() const {
    if (static_cast<int>(matches.size()) < matchesWanted) return false;
    for (const Match& m : matches) {
      if (m.backInMenuAt < 0.0) return false;
    }
    return AtRest();
  }
};

// The scope makes the resource lookup act on this device. A round time below 0 leaves the asset's
// value; 0 is written like any other.
void PrepareRoadDevice(engine::Device& device, int index, const MatchRoadSettings& settings) {
  engine::Device::Scope scope(device);
  if (settings.roundTime >= 0) {
    if (auto* lobby = engine::Resources::Load<game::LobbySettings>("LobbySettings")) lobby->RoomTime = settings.roundTime;
  }
  // Staggers the devices: with a stagger of 15, device 0 gets 0 seconds, device 1 gets 15 and
  // device 2 gets 30.
  game::Autopilot::Install(device).SetQuickPlay(index * settings.stagger, settings.matches);
}

// Every recorded time comes from this one clock, which is what makes times of different devices
// comparable in the checks.
MatchRoad::MatchRoad(MatchRoadSettings settings, std::function<double()> clock)
    : settings_(std::move(settings)), clock_(std::move(clock)) {}

// Defined here because the records are held by unique_ptr and Record is complete only in this
// file.
MatchRoad::~MatchRoad() = default;

std::string RoundPictureName(const std::string& room, const std::string& level, int round) {
  // Room names come from whoever made the room: anything but letters, digits, '-' and '_'
  // becomes '_', so that a name never leaves the folder or makes a hidden file.
  std::string file = room + "-" + level + "-round" + std::to_string(round);
  // Works byte by byte, so a character of several UTF-8 bytes becomes several underscores. Room
  // "Room 1", level "City" and round 2 give "Room_1-City-round2.png".
  for (char& c : file) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
    if (!plain) c = '_';
  }
  // Added after the loop, which would have turned its dot into an underscore.
  return file + ".png";
}

namespace {

// Device 0's level from above at a round end: spawn points, car places, each player's trail
// in his team's colour and the player objects.
void DrawRoundEnd(engine::Device& device, const std::filesystem::path& folder, const std::string& room,
                  const std::string& level, int round, const MatchRoad::Record::Round& record) {
  // The lookups below name no device and no scope is opened here, so this has to be called from
  // within the device's own frame, as Follow does. A level without a layout gets no picture.
  const auto* layout = engine::Resources::Load<content::LevelLayout>("Levels/" + level);
  if (layout == nullptr) return;
  engine::render::TopDownOptions options;
  options.pixelsPerMetre = 1.0f;
  const engine::Color police{0.2f, 0.4f, 1.0f, 1.0f};
  const engine::Color gang{1.0f, 0.2f, 0.2f, 1.0f};
  for (game::kz_SpawnPoint* point : engine::FindAll<game::kz_SpawnPoint>()) {
    const engine::Color color = point->team == game::Team::Police ? police : gang;
    options.circles.push_back({point->transform().position(), point->SpawnSpace, color, false});
    if (point->CarSpawnPosition) {
      const engine::Vector3 c = point->CarSpawnPosition->position();
      // A square of 3 m by 3 m around the car place, flat on the ground: corners lie 1.5 m away
      // along x and z.
      options.polylines.push_back({{c + engine::Vector3(-1.5f, 0, -1.5f), c + engine::Vector3(1.5f, 0, -1.5f),
                                    c + engine::Vector3(1.5f, 0, 1.5f), c + engine::Vector3(-1.5f, 0, 1.5f)},
                                   color,
                                   true});
    }
  }
  for (const auto& [view, trail] : record.trails) {
    // A single point makes no line, for instance for a player first seen just before the end.
    if (trail.second.size() < 2) continue;
    const game::Team team = static_cast<game::Team>(trail.first);
    options.polylines.push_back(
        {trail.second, team == game::Team::Police ? police : (team == game::Team::Gang ? gang : engine::Color::white), false});
  }
  engine::net::Client& client = engine::net::Client::Of(device);
  // A name that would cover one already placed goes one line lower; names on the right half
  // of the map go to the left of their dot, so that they stay inside the picture.
  std::vector<engine::Rect> placed;  // x, y: left and top (z) of each name
  // y is the top edge and a name reaches down to y - height. The comparisons are strict, so names
  // that merely touch do not collide: with a height of 14, tops at 20 and 6 are free of each
  // other.
  auto covers = [&](const engine::Rect& r) {
    return std::any_of(placed.begin(), placed.end(), [&](const engine::Rect& o) {
      return r.x < o.x + o.width && o.x < r.x + r.width && r.y > o.y - o.height && o.y > r.y - r.height;
    });
  };
  for (engine::net::NetView* view : engine::FindAll<engine::net::NetView>()) {
    if (view->templateName() != kPlayerTemplate) continue;
    const engine::Vector3 at = view->transform().position();
    options.circles.push_back({at, 2.0f, engine::Color::white, true});
    const engine::net::Player* owner = client.GetPlayer(view->ownerActor());
    // The owner may already have left the room while his object is still there.
    const std::string name = owner != nullptr ? owner->nickname : "?";
    const float width = static_cast<float>(name.size()) * kLabelCharWidth;
    // Keeps 3 m between name and dot. A three-letter name is 21 wide, so at x = 50 it spans 26 to
    // 47, and at x = -50 it spans -47 to -26.
    engine::Rect box{at.x > 0.0f ? at.x - 3.0f - width : at.x + 3.0f, at.z + 6.0f, width, kLabelLineHeight};
    // Gives up after 16 lines and accepts the overlap, so a crowd cannot push a name down without
    // end.
    for (int tries = 0; tries < 16 && covers(box); ++tries) box.y -= kLabelLineHeight;
    placed.push_back(box);
    options.labels.push_back({engine::Vector3(box.x, 0, box.y), name, engine::Color::white, 1});
  }
  options.path = folder / RoundPictureName(room, level, round);
  // The level is centred on the world's origin and size.y is its extent along z. Here x and y are
  // the lowest corner, unlike in the name boxes, where y is the top.
  const engine::Rect area{-layout->size.x / 2, -layout->size.y / 2, layout->size.x, layout->size.y};
  engine::render::DrawTopDown(device, area, options);
}

}  // namespace

void MatchRoad::Follow(engine::Device& device) {
  // Held by pointer, so the reference the handler captures stays valid when later calls make the
  // vector grow. The handler also captures this object, which therefore has to outlive the
  // devices' frames.
  records_.push_back(std::make_unique<Record>());
  Record& r = *records_.back();
  r.device = &device;
  r.name = device.name();
  r.matchesWanted = settings_.matches;
  // Only the first device followed draws, and only if a folder is set; the others record no
  // trails.
  const bool draws = !settings_.pictures.empty() && records_.size() == 1;
  // Devices may run their frames on several threads. Each handler writes to its own record and
  // only reads the settings, and changes to it should keep to that.
  device.AddPhaseHandler(engine::Phase::Commit, [this, &r, draws](engine::Device& d) {
    const double now = clock_();
    engine::net::Client& client = engine::net::Client::Of(d);
    r.nickname = client.nickname();
    // Not refreshed outside a room, so the number from the last room survives the return to the
    // menu.
    if (client.IsInRoom()) r.actor = client.localActor();

    const engine::net::ClientState state = client.state();
    // Reacts to the change of state, so a lost connection is listed once and not in every frame.
    // As lastState begins at NotConnected, a device that has not connected yet adds nothing.
    if (state == engine::net::ClientState::NotConnected && r.lastState != engine::net::ClientState::NotConnected) {
      r.disconnects.push_back({engine::net::DisconnectCauseText(client.disconnectCause()), now});
    }
    r.lastState = state;

    const std::string& scene = engine::SceneManager::ActiveScene().name();
    // Scenes are told apart by name, so a reload of the same scene is no change here.
    const bool sceneChanged = r.scenes.empty() || r.scenes.back().first != scene;
    if (sceneChanged) {
      // inLevel still holds the last frame's value at this point, so this is the round the device
      // was in before the change. If its end was not seen, it counts as left early, and the
      // roundEnds check passes over it.
      if (r.inLevel && !r.matches.empty() && !r.matches.back().rounds.empty()) {
        Record::Round& left = r.matches.back().rounds.back();
        if (left.endedAt < 0.0) left.leftAt = now;
      }
      r.scenes.emplace_back(scene, now);
    }

    game::kz_GameController* controller = game::kz_GameController::Instance();
    const engine::net::Room* room = client.room();
    if (controller != nullptr && room != nullptr) {
      // The second condition covers a controller or room that turns up some frames after the scene
      // changed: the round begins with the first frame that has both.
      if (sceneChanged || !r.inLevel) {
        // Two levels played in the same room without a return to the menu become two rounds of one
        // match; another room, or a visit to the menu, starts a new match.
        if (r.matches.empty() || r.matches.back().room != room->name || r.matches.back().backInMenuAt >= 0.0) {
          r.matches.push_back({room->name, client.localActor(), {}, -1.0});
        }
        Record::Round round;
        round.level = scene;
        round.enteredAt = now;
        round.c0AtStart = room->Get<int>("C0").value_or(-1);
        r.matches.back().rounds.push_back(round);
      }
      r.inLevel = true;
      // Both back() calls rely on the block above: inLevel is set only after a round was added, so
      // a match and a round exist here.
      Record::Match& match = r.matches.back();
      Record::Round& round = match.rounds.back();
      // Read in every frame, so the value kept is the last one seen before the level was left.
      round.nextLevel = controller->NextLevel;
      // Still followed after the round has ended, to catch the raised counter. If the property is
      // missing, the last known value stays.
      round.c0Last = room->Get<int>("C0").value_or(round.c0Last);
      // The first frame in which the controller has a player counts as the spawn; master role and
      // team are taken in that same frame.
      if (round.spawnedAt < 0.0 && controller->m_Player() != nullptr) {
        round.spawnedAt = now;
        round.masterAtSpawn = client.IsMasterClient();
        const engine::net::Player* local = client.LocalPlayer();
        round.team = local != nullptr ? local->Get<int>("team").value_or(0) : 0;
      }
      if (draws && round.endedAt < 0.0 && now >= round.nextTrailAt) {
        // Counted from now and not from the time that was due, so gaps are one second plus up to a
        // frame, and a late frame is not followed by a burst of points.
        round.nextTrailAt = now + kTrailPeriod;
        for (game::HumanPlayer* player : engine::FindAll<game::HumanPlayer>()) {
          const engine::net::NetView* view = player->NetView();
          if (view == nullptr) continue;
          // The first sight of a view creates its trail. The team is overwritten with each point,
          // so a player who changes sides is drawn in his latest colour throughout.
          auto& trail = round.trails[view->id()];
          trail.first = static_cast<int>(player->team);
          trail.second.push_back(player->transform().position());
        }
      }
      // The endedAt test makes this happen once per round, although isFinish may stay true for
      // many frames. The winner is fixed and the picture drawn in that first frame, with the round
      // numbered from 1.
      if (round.endedAt < 0.0 && game::kz_RoundTime::isFinish()) {
        round.endedAt = now;
        round.winner = TeamName(static_cast<int>(controller->WinTeam));
        if (draws) {
          DrawRoundEnd(d, settings_.pictures, match.room, round.level, static_cast<int>(match.rounds.size()), round);
        }
      }
    } else {
      r.inLevel = false;
    }

    game::kz_LobbyUIV2* screen = engine::FindFirst<game::kz_LobbyUIV2>();
    // The first frame with a lobby screen closes the match, whether or not its main window is
    // visible yet; AtRest looks at the window separately.
    if (screen != nullptr && !r.matches.empty() && r.matches.back().backInMenuAt < 0.0) {
      r.matches.back().backInMenuAt = now;
    }
    // From here on the fields are overwritten in every frame, so after the run they describe each
    // device's last frame.
    r.mainShown = screen != nullptr && Active(screen->Main);
    r.failureShown = screen != nullptr && Active(screen->failToConnectUI);
    r.inLobby = client.IsInLobby();
    r.queueRunning = !client.queuePaused();
    r.fromGame = game::kz_Lobby::FromGame();
  });
}

bool MatchRoad::Done() const {
  // With no matches wanted the run is limited by time alone. The test for no records is needed
  // because all_of is true for an empty range.
  if (settings_.matches <= 0 || records_.empty()) return false;
  return std::all_of(records_.begin(), records_.end(), [](const auto& r) { return r->Finished(); });
}

namespace {

// The rounds of one room, per round number, with the device records that played them.
struct RoomRounds {
  std::string name;
  std::vector<std::vector<std::pair<const MatchRoad::Record*, const MatchRoad::Record::Round*>>> rounds;
  std::vector<std::string> players;
};

// Rooms appear in the order in which the records first mention them. Players are added once per
// match, so a device with two matches in one room is listed twice.
std::vector<RoomRounds> Rooms(const std::vector<std::unique_ptr<MatchRoad::Record>>& records) {
  std::vector<RoomRounds> rooms;
  for (const auto& r : records) {
    for (const auto& match : r->matches) {
      auto it = std::find_if(rooms.begin(), rooms.end(), [&](const RoomRounds& x) { return x.name == match.room; });
      if (it == rooms.end()) {
        rooms.push_back({match.room, {}, {}});
        it = rooms.end() - 1;
      }
      it->players.push_back(r->nickname);
      for (std::size_t k = 0; k < match.rounds.size(); ++k) {
        // Rounds are visited in order, so each slot made here gets an entry at once and no round
        // in the result is empty.
        if (it->rounds.size() <= k) it->rounds.resize(k + 1);
        it->rounds[k].emplace_back(r.get(), &match.rounds[k]);
      }
    }
  }
  return rooms;
}

}  // namespace

nlohmann::ordered_json MatchRoad::Report() const {
  nlohmann::ordered_json out;
  nlohmann::ordered_json rooms = nlohmann::ordered_json::array();
  for (const RoomRounds& room : Rooms(records_)) {
    nlohmann::ordered_json levels = nlohmann::ordered_json::array();
    nlohmann::ordered_json counters = nlohmann::ordered_json::array();
    for (const auto& round : room.rounds) {
      // The level most of its players played in that round, and the highest counter any saw.
      std::map<std::string, int> votes;
      int c0 = -1;
      for (const auto& [record, r] : round) {
        ++votes[r->level];
        // Only devices that saw the round end count, since the counter is raised then. The value
        // stays -1 if nobody saw it.
        if (r->endedAt >= 0.0) c0 = std::max(c0, r->c0Last);
      }
      // There is always a winner because no round is empty. On a tie max_element keeps the first,
      // which in a map is the level first in the alphabet.
      const auto best = std::max_element(votes.begin(), votes.end(),
                                         [](const auto& a, const auto& b) { return a.second < b.second; });
      levels.push_back(best->first);
      counters.push_back(c0);
    }
    rooms.push_back({{"name", room.name}, {"levels", levels}, {"C0", counters}, {"players", room.players}});
  }
  out["rooms"] = std::move(rooms);

  nlohmann::ordered_json devices = nlohmann::ordered_json::array();
  for (const auto& r : records_) {
    nlohmann::ordered_json d;
    d["name"] = r->name;
    d["nickname"] = r->nickname;
    d["actor"] = r->actor;
    nlohmann::ordered_json scenes = nlohmann::ordered_json::array();
    for (const auto& [scene, t] : r->scenes) scenes.push_back({{"scene", scene}, {"time", t}});
    d["scenes"] = std::move(scenes);
    nlohmann::ordered_json matches = nlohmann::ordered_json::array();
    for (const auto& m : r->matches) {
      nlohmann::ordered_json rounds = nlohmann::ordered_json::array();
      for (const auto& round : m.rounds) {
        nlohmann::ordered_json x;
        x["level"] = round.level;
        x["team"] = TeamName(round.team);
        // Times that never came are written as -1; only leftAt is left out when unset.
        x["spawnedAt"] = round.spawnedAt;
        x["master"] = round.masterAtSpawn;
        x["endedAt"] = round.endedAt;
        x["winner"] = round.winner;
        if (round.leftAt >= 0.0) x["leftAt"] = round.leftAt;
        rounds.push_back(std::move(x));
      }
      matches.push_back({{"room", m.room}, {"actor", m.actor}, {"rounds", std::move(rounds)}, {"backInMenuAt", m.backInMenuAt}});
    }
    d["matches"] = std::move(matches);
    nlohmann::ordered_json disconnects = nlohmann::ordered_json::array();
    for (const auto& x : r->disconnects) disconnects.push_back({{"cause", x.cause}, {"time", x.time}});
    d["disconnects"] = std::move(disconnects);
    d["end"] = {{"main", r->mainShown},
                {"connected", r->inLobby},
                {"queueRunning", r->queueRunning},
                {"failurePanel", r->failureShown},
                {"fromGame", r->fromGame}};
    devices.push_back(std::move(d));
  }
  out["devices"] = std::move(devices);

  nlohmann::ordered_json checks = nlohmann::ordered_json::object();
  // Keyed by name, so each check needs a name of its own or it would replace an earlier one.
  for (const RoadCheck& c : Checks()) checks[c.name] = {{"ok", c.ok}, {"detail", c.detail}};
  out["checks"] = std::move(checks);
  return out;
}

std::vector<std::string> MatchRoad::Lines() const {
  std::vector<std::string> lines;
  for (const auto& r : records_) {
    for (const auto& m : r->matches) {
      for (std::size_t k = 0; k < m.rounds.size(); ++k) {
        const Record::Round& round = m.rounds[k];
        std::string line = r->name + " " + r->nickname + " " + round.level + " round " + std::to_string(k + 1) + ": ";
        // A line has two halves, spawn and end, and each has a wording for what did not happen:
        // "not spawned", and then "left" with its time or "not ended".
        line += round.spawnedAt >= 0.0 ? TeamName(round.team) + ", spawned " + Seconds(round.spawnedAt) + " s"
                                       : std::string("not spawned");
        if (round.endedAt >= 0.0) {
          line += ", ended " + Seconds(round.endedAt) + " s, winner " + round.winner;
        } else {
          line += round.leftAt >= 0.0 ? ", left " + Seconds(round.leftAt) + " s" : std::string(", not ended");
        }
        lines.push_back(std::move(line));
      }
    }
  }
  return lines;
}

// Each block judges one rule, starts from ok and collects every breach in the detail text instead
// of stopping at the first. With no matches wanted the list is empty.
std::vector<RoadCheck> MatchRoad::Checks() const {
  std::vector<RoadCheck> checks;
  if (settings_.matches <= 0) return checks;
  const std::vector<RoomRounds> rooms = Rooms(records_);

  // One room for all devices, match by match.
  {
    RoadCheck c{"oneRoom", true, {}};
    // Compares the devices' first matches with each other, then their second ones, and so on. Two
    // matches in two different rooms are fine as long as all devices changed together.
    for (int m = 0; m < settings_.matches; ++m) {
      std::set<std::string> names;
      for (const auto& r : records_) {
        if (static_cast<int>(r->matches.size()) <= m) {
          c.ok = false;
          c.detail += r->name + " played no match " + std::to_string(m + 1) + "; ";
        } else {
          names.insert(r->matches[static_cast<std::size_t>(m)].room);
        }
      }
      if (names.size() > 1) {
        c.ok = false;
        c.detail += "match " + std::to_string(m + 1) + " in " + std::to_string(names.size()) + " rooms; ";
      }
    }
    if (c.ok) c.detail = std::to_string(rooms.size()) + " room(s)";
    checks.push_back(std::move(c));
  }

  // Spawn order: in each round the master first, then by nickname and actor number. A player
  // who entered the level after the master had spawned joined late; he only has to come
  // after the master.
  {
    RoadCheck c{"spawnOrder", true, {}};
    for (const RoomRounds& room : rooms) {
      for (std::size_t k = 0; k < room.rounds.size(); ++k) {
        const auto& round = room.rounds[k];
        const std::string where = room.name + " round " + std::to_string(k + 1);
        // If the master role moved during the spawns, several devices may have spawned as master;
        // the earliest of them sets the time the others are measured against.
        double masterAt = -1.0;
        for (const auto& [record, r] : round) {
          if (r->spawnedAt < 0.0) {
            c.ok = false;
            c.detail += record->name + " did not spawn in " + where + "; ";
          } else if (r->masterAtSpawn && (masterAt < 0.0 || r->spawnedAt < masterAt)) {
            masterAt = r->spawnedAt;
          }
        }
        // Without a master's time there is nothing to compare with, so the order within this round
        // is not judged.
        if (masterAt < 0.0) {
          c.ok = false;
          c.detail += "no master spawned in " + where + "; ";
          continue;
        }
        std::vector<std::tuple<std::string, int, double>> wave;  // nickname, actor, spawn time
        for (const auto& [record, r] : round) {
          if (r->spawnedAt < 0.0 || r->masterAtSpawn) continue;
          if (r->spawnedAt < masterAt) {
            c.ok = false;
            c.detail += record->name + " spawned before the master in " + where + "; ";
          }
          // Only players already in the level when the master spawned have to keep the order among
          // themselves.
          if (r->enteredAt <= masterAt) wave.emplace_back(record->nickname, record->actor, r->spawnedAt);
        }
        // Tuples sort by nickname, then actor number, so comparing neighbours is enough to prove
        // the whole order. With Ann at 12.0 s and Bob at 11.5 s, Bob sorts after Ann but spawned
        // earlier, and the check fails; equal times pass.
        std::sort(wave.begin(), wave.end());
        for (std::size_t i = 1; i < wave.size(); ++i) {
          if (std::get<2>(wave[i]) < std::get<2>(wave[i - 1])) {
            c.ok = false;
            c.detail += std::get<0>(wave[i]) + " spawned before " + std::get<0>(wave[i - 1]) + " in " + where + "; ";
          }
        }
      }
    }
    checks.push_back(std::move(c));
  }

  // The round ends of one round on all devices within half the round trip plus the jitter of
  // the links and one physics step.
  {
    // With a delay of 0.05 s and no jitter the limit is 0.05 + 0 + 0.02 = 0.07 s.
    const double tolerance = settings_.linkDelay + settings_.linkJitter + kPhysicsStep;
    RoadCheck c{"roundEnds", true, {}};
    double worst = 0.0;
    for (const RoomRounds& room : rooms) {
      for (std::size_t k = 0; k < room.rounds.size(); ++k) {
        // Starting values the wrong way round: if no device saw the end, hi stays below lo and the
        // spread is skipped.
        double lo = 1e18, hi = -1e18;
        for (const auto& [record, r] : room.rounds[k]) {
          if (r->leftAt >= 0.0) continue;  // he left the room before its end
          if (r->endedAt < 0.0) {
            c.ok = false;
            c.detail += record->name + " did not end " + room.name + " round " + std::to_string(k + 1) + "; ";
            continue;
          }
          lo = std::min(lo, r->endedAt);
          hi = std::max(hi, r->endedAt);
        }
        if (hi >= lo) {
          worst = std::max(worst, hi - lo);
          // The small addition keeps a spread that equals the limit from failing through
          // floating-point rounding.
          if (hi - lo > tolerance + 1e-9) {
            c.ok = false;
            c.detail += room.name + " round " + std::to_string(k + 1) + " ended over " +
                        engine::Format("{0:F3}", hi - lo) + " s; ";
          }
        }
      }
    }
    if (c.ok) c.detail = "spread at most " + engine::Format("{0:F3}", worst) + " s (limit " + engine::Format("{0:F3}", tolerance) + " s)";
    checks.push_back(std::move(c));
  }

  // The round counter goes 0 -> 1 -> 2, and both rounds are played on a city and its next level.
  {
    RoadCheck counter{"roundCounter", true, {}};
    RoadCheck levels{"levels", true, {}};
    for (const RoomRounds& room : rooms) {
      // The comparisons below index exactly two rounds, so a room with another number fails both
      // checks and is passed over.
      if (room.rounds.size() != 2) {
        counter.ok = levels.ok = false;
        levels.detail += room.name + " played " + std::to_string(room.rounds.size()) + " round(s); ";
        counter.detail += room.name + " played " + std::to_string(room.rounds.size()) + " round(s); ";
        continue;
      }
      int start = -1;
      int after[2] = {-1, -1};
      for (std::size_t k = 0; k < 2; ++k) {
        for (const auto& [record, r] : room.rounds[k]) {
          // The starting value is taken from a device that spawned as master in the first round;
          // the values after each round are the highest that any device saw once it had ended.
          if (k == 0 && r->masterAtSpawn) start = r->c0AtStart;
          if (r->endedAt >= 0.0) after[k] = std::max(after[k], r->c0Last);
          if (k == 1) {
            // The second round's level is the one the first round's level names as next.
            for (const auto& [first, r0] : room.rounds[0]) {
              // Compares a device with itself: the next level it noted in round one against the
              // level it entered in round two.
              if (first == record && r0->nextLevel != r->level) {
                levels.ok = false;
                levels.detail += record->name + " played " + r0->level + " then " + r->level + "; ";
              }
            }
          }
        }
      }
      if (start != 0 || after[0] != 1 || after[1] != 2) {
        counter.ok = false;
        counter.detail += room.name + " C0 " + std::to_string(start) + " -> " + std::to_string(after[0]) + " -> " +
                          std::to_string(after[1]) + "; ";
      }
    }
    // With no rooms the loop did not run and both checks would pass with nothing played.
    if (rooms.empty()) counter.ok = levels.ok = false;
    checks.push_back(std::move(counter));
    checks.push_back(std::move(levels));
  }

  // Every device back in the main window, connected, its queue running, no failure shown.
  {
    RoadCheck c{"backInMain", true, {}};
    for (const auto& r : records_) {
      // Asks the same question as Done, so a run that stopped because Done was true passes here,
      // while one that ran out of time names the devices that were not ready and what they lacked.
      if (!r->Finished()) {
        c.ok = false;
        c.detail += r->name + (r->mainShown ? "" : " not in Main") + (r->inLobby ? "" : " not connected") +
                    (r->queueRunning ? "" : " queue paused") + (r->failureShown ? " failure shown" : "") +
                    (static_cast<int>(r->matches.size()) < r->matchesWanted ? " matches missing" : "") + "; ";
      }
    }
    checks.push_back(std::move(c));
  }
  return checks;
}

// Works out all checks afresh on each call. With no matches wanted there are none, and the answer
// is true.
bool MatchRoad::ChecksHold() const {
  for (const RoadCheck& c : Checks()) {
    if (!c.ok) return false;
  }
  return true;
}

}  // namespace simulator
