/*
 * Tests the mesh file readers against files written under a temporary root that each test's
 * MeshEnv sets up. They cover where the identity root and mesh state resolve from the environment,
 * and how workspace labels merge the state file with the relay config's bindings. They also cover
 * the size and shape limits on the home-peer files, and how sync status combines the metrics
 * file's age, the device role and the replica file. The last tests check the texts for relay
 * config, roaming provenance and pair-candidate decoding. Table tests rewrite or remove the file
 * before each case, so no case reads the one before it.
 */
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "catalogues/devices_sync_actions.h"
#include "catalogues/section_catalogues.h"
#include "catalogues/section_inputs.h"
#include "mesh_env.h"
#include "orvo_doc/document.h"
#include "orvo_json/json.h"
#include "preferences/records.h"
#include "services/mesh_files.h"

namespace settings::panes::device_mesh {
namespace {

using namespace std::chrono;
using orvo_relay_protocol::config::DeviceRole;
using orvo_relay_protocol::config::WorkspaceBinding;
using testing::MeshEnv;
using testing::ScopedEnv;

// Builds the default relay config plus one binding per id, with the binding's other fields empty
// and its flag false, so a case only states the ids it binds.
services::RelayConfig with_bindings(std::vector<std::uint64_t> ids) {
  services::RelayConfig config = services::RelayConfig::default_config();
  for (auto id : ids) config.workspaces.push_back(WorkspaceBinding{id, {}, {}, false});
  return config;
}

TEST(MeshFiles, IdentityRootTable) {
  MeshEnv env;
  {
    // A set variable is returned as is, and an empty one stays empty rather than falling back.
    ScopedEnv set("ORVO_IDENTITY_ROOT", "/srv/identity");
    EXPECT_EQ(services::identity_root(), "/srv/identity");
  }
  {
    ScopedEnv empty("ORVO_IDENTITY_ROOT", "");
    EXPECT_EQ(services::identity_root(), "");
  }
  // Stays unset for the rest of the test, so every later lookup takes the fallback path.
  ScopedEnv unset("ORVO_IDENTITY_ROOT", std::nullopt);
  EXPECT_EQ(services::identity_root(), env.root() / "data" / "orvo");
  {
    // With XDG_DATA_HOME and HOME both unset and the data directory overridden, the expected root
    // is the relative path ".local/share/orvo".
    ScopedEnv no_xdg("XDG_DATA_HOME", std::nullopt);
    ScopedEnv no_home("HOME", std::nullopt);
    system_paths::ScopedOverride no_data_dir(env.root());
    EXPECT_EQ(services::identity_root(), ".local/share/orvo");
  }

  // Once a device directory exists under var/lib/orvo, that directory wins over the data-home
  // fallback seen just above, and the home-peer files are then read from it.
  std::filesystem::create_directories(env.root() / "var/lib/orvo/device");
  EXPECT_EQ(services::identity_root(), env.root() / "var/lib/orvo");
  orvo_relay_protocol::home_peer::HomePeerRegistration peer;
  peer.device_node_id = "node-a";
  peer.label = "Basement";
  // The peers file is a JSON array of encoded registrations, so one registration round-trips to an
  // equal value.
  env.write("var/lib/orvo/home-peers.json", "[" + orvo_json::encode(peer) + "]");
  const auto peers = services::load_home_peers();
  ASSERT_EQ(peers.size(), 1u);
  EXPECT_EQ(peers[0], peer);
  EXPECT_EQ(services::home_peer_health_path(), env.root() / "var/lib/orvo/home-peer-health.json");
}

TEST(MeshFiles, WorkspaceLabelsTable) {
  MeshEnv env;
  // Each case is one state-file body, or none, and the bindings put into the config, with the
  // labels expected in order.
  const struct {
    const char* name;
    const char* state;  // null: no state file
    std::vector<std::uint64_t> bindings;
    std::vector<services::WorkspaceLabel> expected;
  } cases[] = {
      {"unnamed", R"({"workspaces":[{"id":3},{"id":1}]})", {}, {{"Workspace", 1}, {"Workspace", 3}}},
      {"binding absent from the state", R"({"workspaces":[]})", {42}, {{"Workspace 42", 42}}},
      {"no state file", nullptr, {42, 7}, {{"Workspace 42", 42}, {"Workspace 7", 7}}},
      {"sorted by label bytes", R"({"workspaces":[{"id":2,"name":"b"},{"id":9,"name":"a"}]})", {5, 9},
       {{"Workspace 5", 5}, {"a", 9}, {"b", 2}}},
      {"room wins over id", R"({"workspaces":[{"room":"abc","id":4,"name":"R"}]})", {},
       {{"R", 0xba7816bf8f01cfeaULL}}},
      {"empty room falls back to id", R"({"workspaces":[{"room":"","id":4,"name":"R"}]})", {}, {{"R", 4}}},
      {"neither room nor id: skipped",
       R"({"workspaces":[{"name":"x"},{"id":-1},{"id":1.5},{"room":7},"text",{"id":6,"name":7}]})", {},
       {{"Workspace", 6}}},
      {"duplicates kept", R"({"workspaces":[{"id":8,"name":"d"},{"id":8,"name":"d"}]})", {8}, {{"d", 8}, {"d", 8}}},
      {"state not an object", R"([{"id":1}])", {11}, {{"Workspace 11", 11}}},
      {"state not JSON", "{", {11}, {{"Workspace 11", 11}}},
      {"workspaces not an array", R"({"workspaces":{"id":1}})", {}, {}},
  };
  // Labels come out sorted by bytes, so "Workspace 5" sorts before "a" because 'W' is below 'a'. A
  // binding missing from the state shows as "Workspace <id>", and an unnamed state entry shows as
  // plain "Workspace". A name that is not a string counts as unnamed, as {"id":6,"name":7} shows.
  for (const auto& c : cases) {
    // Removing first keeps the "no state file" case from reading the previous case's file; remove
    // on a missing path only returns false.
    std::filesystem::remove(services::mesh_state_path());
    // A state that is not JSON or not an object reads as no state, so the bindings still list,
    // while a non-array "workspaces" yields nothing.
    if (c.state) env.write("config/orvo/state.json", c.state);
    EXPECT_EQ(services::workspace_labels(with_bindings(c.bindings)), c.expected) << c.name;
  }
  EXPECT_EQ(services::mesh_state_path(), env.root() / "config/orvo/state.json");
}

TEST(MeshFiles, SystemQueriesListTheStateFileWorkspacesAsChildren) {
  MeshEnv env;
  env.write("config/orvo/state.json", R"({"workspaces":[{"id":12,"name":"Studio"},{"id":4,"name":"Family"}]})");
  const auto& offline = catalogues::offline_queries();
  // Every query comes from the offline set except the mesh model, which is swapped for the system
  // one so the page reads the state file written above.
  const catalogues::CatalogueQueries queries{offline.devices, offline.media, offline.input, offline.lists,
                                          catalogues::queries::system_mesh_model_queries()};
  orvo_doc::Document document;
  preferences::Preferences preferences;
  const auto resource = catalogues::devices_sync_resource(catalogues::SectionInputs{document, preferences, {}, queries});
  // The children follow label order, not state-file order: Family (4) comes before Studio (12),
  // and each id is the workspace id after a fixed prefix.
  ASSERT_EQ(resource.children.size(), 2u);
  EXPECT_EQ(resource.children[0].id, "settings.device-mesh-workspace:4");
  EXPECT_EQ(resource.children[0].title, "Family");
  EXPECT_EQ(resource.children[1].id, "settings.device-mesh-workspace:12");
  EXPECT_EQ(resource.children[1].title, "Studio");
}

// A JSON array of one peer, padded with spaces to exactly `size` bytes.
std::string peers_of_size(std::size_t size) {
  orvo_relay_protocol::home_peer::HomePeerRegistration peer;
  peer.device_node_id = "node-a";
  std::string text = "[" + orvo_json::encode(peer) + "]";
  // Pads with trailing spaces, which JSON ignores, so the file's byte size is exact while the
  // content stays one valid peer; size must be at least the encoded length.
  text.append(size - text.size(), ' ');
  return text;
}

TEST(MeshFiles, HomePeerFilesAreCappedAtOneMebibyte) {
  MeshEnv env;
  // With no file at all, the loader yields an empty list.
  EXPECT_TRUE(services::load_home_peers().empty());
  // The cap is inclusive: exactly 1,048,576 bytes loads, and one byte more gives an empty list
  // instead of a partial one.
  env.write("device-root/home-peers.json", peers_of_size(1'048'576));
  EXPECT_EQ(services::load_home_peers().size(), 1u);
  env.write("device-root/home-peers.json", peers_of_size(1'048'577));
  EXPECT_TRUE(services::load_home_peers().empty());
  std::string one_bad = peers_of_size(4000);
  // Swapping the final ']' for ",{}]" adds one invalid entry, and the whole list is then rejected,
  // not just that entry.
  one_bad.replace(one_bad.rfind(']'), 1, ",{}]");
  env.write("device-root/home-peers.json", one_bad);
  EXPECT_TRUE(services::load_home_peers().empty());

  std::string health = R"({"node-a":1700000000000,"node-b":5})";
  // The health file has the same inclusive 1,048,576-byte cap. Its values are unsigned millisecond
  // counts, so a single negative value empties the whole map.
  env.write("device-root/home-peer-health.json", health + std::string(1'048'576 - health.size(), ' '));
  EXPECT_EQ(services::load_home_peer_health(), (std::unordered_map<std::string, std::uint64_t>{{"node-a", 1700000000000}, {"node-b", 5}}));
  env.write("device-root/home-peer-health.json", health + std::string(1'048'577 - health.size(), ' '));
  EXPECT_TRUE(services::load_home_peer_health().empty());
  env.write("device-root/home-peer-health.json", R"({"node-a":-1})");
  EXPECT_TRUE(services::load_home_peer_health().empty());
}

TEST(MeshFiles, PendingDecommissionsNeedANonEmptyArray) {
  MeshEnv env;
  EXPECT_FALSE(services::has_pending_decommissions());
  const struct {
    const char* text;
    bool pending;
  } cases[] = {{"[]", false}, {"[{}]", true}, {"garbage", false}, {"{\"a\":[1]}", false}, {"[1, \"x\"]", true}};
  for (const auto& c : cases) {
    env.write("device-root/pending-home-peer-decommissions.json", c.text);
    EXPECT_EQ(services::has_pending_decommissions(), c.pending) << c.text;
  }
}

void set_mtime(const std::filesystem::path& path, system_clock::time_point when) {
  const auto ns = duration_cast<nanoseconds>(when.time_since_epoch()).count();
  // Splits the nanosecond count into seconds and remainder and sets both access and modification
  // time. For example -10 s gives {-10, 0}, which the before-epoch case below relies on.
  const timespec times[2] = {{ns / 1'000'000'000, ns % 1'000'000'000}, {ns / 1'000'000'000, ns % 1'000'000'000}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(SyncStatus, MetricsFreshnessRoleAndReplica) {
  MeshEnv env;
  const system_clock::time_point now(milliseconds(1'765'400'000'000));
  const auto now_ms = duration_cast<milliseconds>(now.time_since_epoch()).count();
  services::RelayConfig config = services::RelayConfig::default_config();
  config.state_dir = env.root() / "relay";
  config.replica_status_path = env.root() / "relay/replica.json";
  // The status starts Offline while no metrics file exists under the state directory.
  EXPECT_EQ(services::sync_status(config, now), services::SyncStatus::Offline);  // no metrics file

  const auto metrics = env.write("relay/metrics.json", R"({"peers":1})");
  const struct {
    const char* name;
    system_clock::duration age;
    services::SyncStatus expected;
  } ages[] = {{"4 s", seconds(4), services::SyncStatus::Online},
              {"5 s", seconds(5), services::SyncStatus::Online},
              {"6 s", seconds(6), services::SyncStatus::Offline},
              {"5.001 s", milliseconds(5001), services::SyncStatus::Offline},
              {"in the future", -seconds(60), services::SyncStatus::Online}};
  for (const auto& c : ages) {
    set_mtime(metrics, now - c.age);
    EXPECT_EQ(services::sync_status(config, now), c.expected) << c.name;
  }
  set_mtime(metrics, now);
  // Rewriting the file changes its time, so the time is set again after each write to keep only
  // the content under test; "[]" does not load as metrics.
  env.write("relay/metrics.json", "[]");
  set_mtime(metrics, now);
  EXPECT_EQ(services::sync_status(config, now), services::SyncStatus::Offline);  // metrics do not load
  env.write("relay/metrics.json", "{}");
  set_mtime(metrics, now);

  // An always-on server without full copy stays Online. With full copy it is Syncing until the
  // replica file proves it Ready.
  config.role = DeviceRole::AlwaysOnServer;
  EXPECT_EQ(services::sync_status(config, now), services::SyncStatus::Online);  // no full copy
  config.full_copy = true;
  EXPECT_EQ(services::sync_status(config, now), services::SyncStatus::Syncing);  // no replica file
  const auto replica = [&](std::string body) { env.write("relay/replica.json", body); };
  const struct {
    std::string body;
    services::SyncStatus expected;
  } replicas[] = {
      {R"({"state":"ready","full_content_replication":true,"updated_at_ms":)" + std::to_string(now_ms) + "}",
       services::SyncStatus::Ready},
      {R"({"state":"ready","full_content_replication":true,"updated_at_ms":)" + std::to_string(now_ms - 6000) + "}",
       services::SyncStatus::Syncing},
      {R"({"state":"ready","full_content_replication":true,"updated_at_ms":)" + std::to_string(now_ms - 5000) + "}",
       services::SyncStatus::Ready},
      {R"({"state":"ready","full_content_replication":true,"updated_at_ms":)" + std::to_string(now_ms + 9000) + "}",
       services::SyncStatus::Ready},
      {R"({"state":"ready","full_content_replication":true})", services::SyncStatus::Syncing},
      {R"({"state":"ready","full_content_replication":true,"updated_at_ms":"now"})", services::SyncStatus::Syncing},
      {R"({"state":"ready","full_content_replication":1,"updated_at_ms":)" + std::to_string(now_ms) + "}",
       services::SyncStatus::Syncing},
      {R"({"state":"copying","full_content_replication":true,"updated_at_ms":)" + std::to_string(now_ms) + "}",
       services::SyncStatus::Syncing},
      {"not json", services::SyncStatus::Syncing},
  };
  for (const auto& c : replicas) {
    replica(c.body);
    EXPECT_EQ(services::sync_status(config, now), c.expected) << c.body;
  }
  // Before the epoch the replica counts as fresh whatever its time.
  replica(R"({"state":"ready","full_content_replication":true,"updated_at_ms":0})");
  const system_clock::time_point before_epoch(-seconds(10));
  // The metrics time matches the clock, so they are fresh, and the replica's time 0 lies ten
  // seconds after that clock.
  set_mtime(metrics, before_epoch);
  EXPECT_EQ(services::sync_status(config, before_epoch), services::SyncStatus::Ready);

  EXPECT_EQ(sync_status_label(services::SyncStatus::Syncing), "Syncing");
  EXPECT_EQ(sync_status_caption(services::SyncStatus::Online), "This device is reachable by your other devices.");
  // Each status maps to its own tone value, with Offline highest and Ready at 0.
  EXPECT_EQ(sync_status_tone(services::SyncStatus::Offline), 2);
  EXPECT_EQ(sync_status_tone(services::SyncStatus::Syncing), 1);
  EXPECT_EQ(sync_status_tone(services::SyncStatus::Ready), 0);
}

TEST(MeshFiles, RelayStatusTexts) {
  MeshEnv env;
  const auto path = env.root() / "etc/orvo/relay.toml";
  // The relay config path resolves under the temporary root, so this test never reads a real
  // system file.
  EXPECT_EQ(orvo_relay_protocol::config::default_path(), path);
  const auto missing = services::load_relay_status();
  EXPECT_EQ(missing.text, "Not configured on this device");
  EXPECT_EQ(missing.config, services::RelayConfig::default_config());

  // A directory at the config path makes the read fail with the system error text appended.
  std::filesystem::create_directories(path);
  EXPECT_EQ(services::load_relay_status().text, "Configuration could not be read: could not read " + path.string() +
                                          ": Is a directory");
  std::filesystem::remove(path);
  env.write("etc/orvo/relay.toml", "role = [");
  const auto bad = services::load_relay_status();
  EXPECT_EQ(bad.text.rfind("Configuration could not be read: " + path.string() + ":1:", 0), 0u) << bad.text;
  EXPECT_EQ(bad.config, services::RelayConfig::default_config());
  // A role plus one workspace table parses, so one binding loads.
  env.write("etc/orvo/relay.toml", "role = \"always-on\"\n[[workspaces]]\nid = 3\n");
  const auto loaded = services::load_relay_status();
  EXPECT_EQ(loaded.text, "Configuration loaded");
  EXPECT_EQ(loaded.config.workspaces.size(), 1u);
}

TEST(MeshFiles, RoamingProvenanceLoadsWithItsModificationTime) {
  MeshEnv env;
  const auto path = settings_store::roaming_provenance::path();
  ASSERT_TRUE(path.has_value());
  EXPECT_EQ(*path, env.root() / "config/orvo/roaming-provenance.json");
  const auto none = services::load_roaming_provenance(std::nullopt);
  // Both an absent path and a missing file give no provenance, no error and no time, and the UI
  // shows nothing in either case.
  EXPECT_FALSE(none.provenance || none.error || none.modified);
  const auto missing = services::load_roaming_provenance(path);
  EXPECT_FALSE(missing.provenance || missing.error || missing.modified);

  env.write("config/orvo/roaming-provenance.json",
            R"({"settings":[{"key":"appearance.theme","winner":{"device_label":"Laptop","revision":12},)"
            R"("differing":[{"device_label":"Desk","revision":9}]}],)"
            R"("wifi_profiles":[{"profile":"Home","security":"wpa-psk","winner":{"device_label":"Desk","revision":3}}]})");
  const auto loaded = services::load_roaming_provenance(path);
  ASSERT_TRUE(loaded.provenance.has_value()) << loaded.error.value_or("");
  EXPECT_TRUE(loaded.modified.has_value());
  EXPECT_EQ(loaded.provenance->settings.at(0).differing.at(0).device_label, "Desk");
  EXPECT_EQ(loaded.provenance->wifi_profiles.at(0).winner.revision, 3u);
  // A list that is left out, like "differing" here, reads as empty rather than as an error.
  EXPECT_TRUE(loaded.provenance->wifi_profiles.at(0).differing.empty());

  env.write("config/orvo/roaming-provenance.json", R"({"settings":[{"key":"x"}]})");
  const auto bad = services::load_roaming_provenance(path);
  EXPECT_FALSE(bad.provenance.has_value());
  // A decode failure still reports the file's time, along with an error that explains no conflict
  // decision is shown and gives the serde-style position.
  EXPECT_TRUE(bad.modified.has_value());
  EXPECT_EQ(bad.error, "Roaming provenance is unavailable; no conflict decision is shown: missing field `winner` "
                       "at line 1 column 24");
}

TEST(MeshFiles, PairCandidateDecoding) {
  const services::PairCandidate expected{"node", "relay", "Basement", "123-456"};
  // Unknown fields such as "extra" are ignored, and the four fields may also come as an array in
  // declaration order.
  EXPECT_EQ(services::decode_pair_candidate(
                R"({"device_node_id":"node","relay_service_node_id":"relay","label":"Basement","verification_code":"123-456","extra":1})")
                .value(),
            expected);
  EXPECT_EQ(services::decode_pair_candidate(R"(["node","relay","Basement","123-456"])").value(), expected);
  EXPECT_EQ(services::decode_pair_candidate(R"({"device_node_id":"node","relay_service_node_id":"relay","label":"B"})").error(),
            "missing field `verification_code` at line 1 column 69");
  // A repeated key is an error rather than last-one-wins, and the message gives the column where
  // the repeat ends.
  EXPECT_EQ(services::decode_pair_candidate(R"({"label":"a","label":"b"})").error(), "duplicate field `label` at line 1 column 21");
}

}  // namespace
}  // namespace settings::panes::device_mesh
