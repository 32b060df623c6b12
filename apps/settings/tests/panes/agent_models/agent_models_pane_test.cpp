// The Agent Models pane against a recording stand-in of the model manager: the verdict it works out
// when the manager is missing, its polling, the requests it carries out (from its keys and from
// operations the shell hands over) and how each ends, the manager's long calls on workers, and the
// wiping of typed keys.
#include <algorithm>
#include <chrono>
#include <future>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "harness/pane_harness.h"
#include "harness/stub_programs.h"
#include "lib/settings_document.h"
#include "model_stub.h"
#include "panes/agent_models/agent_models_pane.h"

namespace settings::panes::agent_models {
namespace {

using panes::OperationStatus;
using testing::PaneHarness;
using Clock = std::chrono::steady_clock;
namespace op = actions::agent_model_operation;

// The name is "Compact " plus the id, which is the text the removal prompts show, such as "Remove
// Compact idle?". With installed_bytes at 4509715660, 4509715660 / 1073741824 gives about 4.2, so
// the prompt quotes 4.2 GiB.
services::LocalModelPackage package(std::string id, std::string revision = "r1") {
  services::LocalModelPackage p;
  p.id = std::move(id);
  p.name = "Compact " + p.id;
  p.revision = std::move(revision);
  p.installed_bytes = 4509715660;  // 4.2 GiB
  return p;
}

services::InstalledLocalModel installed(std::string id, services::LocalModelPhase phase) { return {package(std::move(id)), std::move(phase)}; }

// The recommendation is "rec" at revision r7, so a confirmed install is logged as "install
// rec@r7". "idle" is ready and stopped, and "busy" is ready and running. This gives the request
// cases one model that can start and one that can stop.
services::LocalModelSnapshot sample_snapshot() {
  services::LocalModelSnapshot snapshot;
  snapshot.hardware.fit = services::HardwareFit::Good;
  snapshot.hardware.memory_gib = 16;
  snapshot.recommendation = package("rec", "r7");
  snapshot.models = {installed("idle", services::phase::Ready{false, std::nullopt}), installed("busy", services::phase::Ready{true, std::nullopt})};
  snapshot.accelerator_setup = services::AcceleratorSetup{"pack", services::accelerator::Available{}};
  return snapshot;
}

// Records every call ("install rec@r7", "start idle", ...). Answers with `failure` when set; while
// `gate` is set, a long call waits for it first, and while `snapshot_gate` is set, a snapshot does
// (counted when it begins).
class FakeManager final : public services::ModelManagerBackend {
 public:
  // The count goes up before the gate is awaited, so a test can see that a read has begun while it
  // is still held. The lock is released during the wait, so the test can still read counts and
  // calls. snapshot_failure is read after the gate opens, so a test may set it while a read is
  // held.
  std::expected<services::LocalModelSnapshot, std::string> snapshot() const override {
    std::optional<std::shared_future<void>> wait;
    {
      std::lock_guard guard(lock_);
      ++snapshots;
      wait = snapshot_gate;
    }
    if (wait) wait->wait();
    std::lock_guard guard(lock_);
    if (snapshot_failure) return std::unexpected(*snapshot_failure);
    return current;
  }
  std::expected<void, std::string> install(const services::LocalModelPackage& p) const override {
    return call("install " + p.id + "@" + p.revision);
  }
  std::expected<void, std::string> start(std::string_view id) const override { return call("start " + std::string(id)); }
  std::expected<void, std::string> stop(std::string_view id) const override { return call("stop " + std::string(id)); }
  std::expected<void, std::string> remove(std::string_view id) const override { return call("remove " + std::string(id)); }
  std::expected<void, std::string> stage_accelerator() const override { return call("stage"); }

  // Returns a copy taken under the lock, so the caller can sort or compare it while workers keep
  // appending.
  std::vector<std::string> taken_calls() const {
    std::lock_guard guard(lock_);
    return calls;
  }
  int snapshot_count() const {
    std::lock_guard guard(lock_);
    return snapshots;
  }

  // The lock is public so a test can clear snapshot_gate under it while a reader may be copying
  // the gate.
  mutable std::mutex lock_;
  services::LocalModelSnapshot current = sample_snapshot();
  std::optional<std::string> snapshot_failure;
  std::optional<std::string> failure;
  std::optional<std::shared_future<void>> gate;
  std::optional<std::shared_future<void>> snapshot_gate;
  // These are mutable because every backend method is const but still has to record what it was
  // asked.
  mutable std::vector<std::string> calls;
  mutable int snapshots = 0;

 private:
  // The call is recorded before the gate is awaited, so a request still held by the gate already
  // shows in taken_calls. The failure is read only after the gate opens.
  std::expected<void, std::string> call(std::string what) const {
    std::optional<std::shared_future<void>> wait;
    {
      std::lock_guard guard(lock_);
      calls.push_back(std::move(what));
      wait = gate;
    }
    if (wait) wait->wait();
    std::lock_guard guard(lock_);
    if (failure) return std::unexpected(*failure);
    return {};
  }
};

// Passes until neither a snapshot nor a manager call is awaited.
void settle(AgentModelsPane& pane) {
  // Polls up to 1000 times, 5 ms apart, which is about 5 seconds. If the pane is still busy after
  // that, the assertion fails instead of the test hanging.
  PaneHarness::pass(pane);
  for (int i = 0; i < 1000 && pane.busy(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    PaneHarness::pass(pane);
  }
  ASSERT_FALSE(pane.busy());
}

// Waits until the workers' copies of the manager are gone, so no worker outlives the test.
template <typename Manager>
void await_workers(const std::shared_ptr<Manager>& manager, long owners) {
  // `owners` is the number of references the test itself still holds. For example, the Scene
  // destructor passes 1, for its own member, once the pane is gone. Tests that keep a local
  // manager and a live pane pass 2. This waits up to 2000 × 5 ms.
  for (int i = 0; i < 2000 && manager.use_count() > owners; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(manager.use_count(), owners);
}

// A pane attached to the harness's cells, with its own document where the page's buttons write.
struct Scene {
  PaneHarness harness;
  std::shared_ptr<FakeManager> manager = std::make_shared<FakeManager>();
  // The pane is optional so that closing tests can destroy it mid-test while the harness and
  // manager live on.
  std::optional<AgentModelsPane> pane;

  // Opened, with its first snapshot taken.
  Scene() {
    open();
    settle();
  }
  // Opened while the manager holds its first snapshot back until the gate opens.
  explicit Scene(std::shared_future<void> snapshot_gate) {
    // The gate is set before opening so the very first read blocks. No settle follows, because it
    // would time out on the held read.
    manager->snapshot_gate = std::move(snapshot_gate);
    open();
  }
  ~Scene() {
    // The pane goes first so that its reference to the manager is dropped. Then only the workers'
    // references remain to wait out, down to this Scene's own reference.
    pane.reset();
    await_workers(manager, 1);
  }
  void open() {
    // Both harness cells are wired in, so operations handed over by the shell reach the pane and
    // their statuses come back to the harness.
    pane.emplace(AgentModelsPane::with_backend(manager)
                     .with_pane_operation(harness.operation_cell())
                     .with_operation_status(harness.status_cell()));
    pass();
  }
  orvo_doc::Document& document() { return *pane->own_document(); }
  // Acts like a button click by writing boolean true at the key in the pane's own document. The
  // pane takes it on its next pass.
  void press(std::string_view key) { (void)document().put(orvo_doc::kRoot, key, orvo_doc::ScalarValue::boolean(true)); }
  // After the pane has consumed a press, this reads false rather than true or missing.
  std::optional<bool> flag(std::string_view key) { return lib::read_bool(document(), orvo_doc::kRoot, key); }
  // Returns the key under which the harness tracks the handed-over operation, used later to build
  // the expected status.
  std::string hand(AgentModelOperation operation) { return harness.hand_over(panes::PaneOperation(operation)); }
  void pass() { PaneHarness::pass(*pane); }
  // Passes until every snapshot and manager call has answered.
  void settle() { agent_models::settle(*pane); }
};

OperationStatus succeeded(std::string key, std::string message) {
  return OperationStatus::Succeeded{std::move(key), std::move(message)};
}
OperationStatus failed(std::string key, std::string message) { return OperationStatus::Failed{std::move(key), std::move(message)}; }

// --- The verdict without the manager ---

struct MeminfoCase {
  std::optional<std::string> meminfo;
  std::uint16_t gib;
  services::HardwareFit fit;
};

TEST(AgentModelsFallback, MemoryGivesTheVerdict) {
  // 33554432 kB is exactly 32 GiB (32 × 1048576), which gives Excellent. One kB less truncates to
  // 31, which gives Good. 8388608 kB is 8 GiB, giving Tight, and 8388607 kB gives 7, which is
  // Unsupported. Lines that are not a numeric MemTotal are skipped. Unreadable input or no
  // MemTotal at all counts as 8 GiB. 68719476736 kB is 65536 GiB, which does not fit in 16 bits
  // and falls back to 8, while 68719476735 kB gives 65535.
  const MeminfoCase cases[] = {
      {"MemTotal:       33554432 kB\n", 32, services::HardwareFit::Excellent},
      {"MemTotal:       33554431 kB\n", 31, services::HardwareFit::Good},
      {"MemTotal: 8388608 kB\n", 8, services::HardwareFit::Tight},
      {"MemTotal: 8388607 kB\n", 7, services::HardwareFit::Unsupported},
      {"MemFree: 1 kB\nMemTotal: lots kB\nMemTotal:\nMemTotal: 16777216 kB\n", 16, services::HardwareFit::Good},
      {std::nullopt, 8, services::HardwareFit::Tight},
      {"MemAvailable: 33554432 kB\n", 8, services::HardwareFit::Tight},
      {"MemTotal: 68719476736 kB\n", 8, services::HardwareFit::Tight},
      {"MemTotal: 68719476735 kB\n", 65535, services::HardwareFit::Excellent},
  };
  for (const auto& c : cases) {
    const auto verdict = fallback_recommendation(c.meminfo);
    // The trace labels each failure with the meminfo text that caused it.
    SCOPED_TRACE(c.meminfo.value_or("(unreadable)"));
    EXPECT_EQ(verdict.memory_gib, c.gib);
    EXPECT_EQ(verdict.fit, c.fit);
    // Without the manager there is no accelerator probe, so the text is fixed and the accelerator
    // memory and free storage are left empty.
    EXPECT_EQ(verdict.accelerator, "Checked by the model service at install");
    EXPECT_FALSE(verdict.accelerator_memory_gib);
    EXPECT_FALSE(verdict.free_storage_gib);
  }
}

TEST(AgentModelsPane, OpensWithoutTheManager) {
  PaneHarness harness;
  // 25165824 kB / 1048576 is 24 GiB. The MemFree line after it is ignored.
  harness.home().write("proc/meminfo", "MemTotal:       25165824 kB\nMemFree: 1 kB\n");
  {
    // The stub directory holds no manager script, so the system manager's snapshot call fails.
    testing::StubPrograms no_programs(harness.home().root() / "stubs");
    auto pane = AgentModelsPane::with_backend(std::make_shared<services::SystemModelManager>());
    settle(pane);
    EXPECT_TRUE(pane.loaded());
    EXPECT_FALSE(pane.service_available());
    // The verdict equals what the fallback works out from the same MemTotal value, whatever
    // spacing surrounds it.
    EXPECT_EQ(pane.snapshot().hardware, fallback_recommendation("MemTotal: 25165824 kB"));
    EXPECT_EQ(pane.snapshot().hardware.memory_gib, 24);
    EXPECT_FALSE(pane.snapshot().recommendation);
    EXPECT_TRUE(pane.snapshot().models.empty());
    EXPECT_FALSE(pane.snapshot().accelerator_setup);
    ASSERT_TRUE(pane.status_message());
    // The middle of the message is the system's own error text, so only its fixed start and end
    // are checked.
    EXPECT_TRUE(pane.status_message()->starts_with("The local model service is unavailable (model service is unavailable: "))
        << *pane.status_message();
    EXPECT_TRUE(pane.status_message()->ends_with(
        "). Install or start orvo-model-manager to inspect hardware, install models, or manage local model lifecycle."));
  }
  // With no meminfo at all the device counts as 8 GiB.
  std::filesystem::remove(harness.home().system("/proc/meminfo"));
  // A failing fake manager takes the same fallback path as a missing program.
  auto manager = std::make_shared<FakeManager>();
  manager->snapshot_failure = "model service is unavailable: gone";
  auto pane = AgentModelsPane::with_backend(manager);
  settle(pane);
  EXPECT_EQ(pane.snapshot().hardware.memory_gib, 8);
  EXPECT_EQ(pane.snapshot().hardware.fit, services::HardwareFit::Tight);
  EXPECT_EQ(*pane.status_message(),
            "The local model service is unavailable (model service is unavailable: gone). Install or start "
            "orvo-model-manager to inspect hardware, install models, or manage local model lifecycle.");
}

// --- Polling ---

TEST(AgentModelsPane, PollsOnlyWhileWorkIsInFlight) {
  // The pane reads time through the lambda, which captures `now` by reference, so the test moves
  // the clock instead of sleeping. The downloading model counts as work in flight, so the pane
  // polls.
  PaneHarness harness;
  auto manager = std::make_shared<FakeManager>();
  manager->current.models.push_back(installed("dl", services::phase::Downloading{1, 10}));
  Clock::time_point now = Clock::now();
  auto pane = AgentModelsPane::with_backend(manager, [&] { return now; });
  settle(pane);
  ASSERT_EQ(manager->snapshot_count(), 1);

  now += std::chrono::milliseconds(500);
  EXPECT_TRUE(pane.update());
  settle(pane);
  // After 500 ms no second read has started; after 750 ms in total one has. The poll interval
  // therefore lies in between.
  EXPECT_EQ(manager->snapshot_count(), 1);
  now += std::chrono::milliseconds(250);
  EXPECT_TRUE(pane.update());
  settle(pane);
  EXPECT_EQ(manager->snapshot_count(), 2);

  // A failing refresh keeps what was shown and says why.
  manager->snapshot_failure = "model service refused snapshot";
  now += std::chrono::milliseconds(750);
  EXPECT_TRUE(pane.update());
  settle(pane);
  // Three models means the earlier snapshot (the sample's two plus "dl") stayed on screen despite
  // the failed refresh.
  EXPECT_EQ(pane.snapshot().models.size(), 3u);
  EXPECT_FALSE(pane.service_available());
  EXPECT_EQ(pane.status_message(), "Could not refresh local models: model service refused snapshot");

  // Nothing in flight: never asked again.
  manager->snapshot_failure.reset();
  manager->current = sample_snapshot();
  // With no download and an active accelerator nothing is in flight, so update answers false and
  // 30 simulated seconds bring no read.
  manager->current.accelerator_setup->status = services::accelerator::Active{};
  pane.refresh();
  settle(pane);
  EXPECT_TRUE(pane.service_available());
  EXPECT_FALSE(pane.status_message());
  const int asked = manager->snapshot_count();
  for (int i = 0; i < 3; ++i) {
    now += std::chrono::seconds(10);
    EXPECT_FALSE(pane.update());
    settle(pane);
  }
  EXPECT_EQ(manager->snapshot_count(), asked);

  // A staging accelerator is work in flight too.
  manager->current.accelerator_setup->status = services::accelerator::Staging{};
  pane.refresh();
  settle(pane);
  // The staging accelerator is the only work in flight here, and it alone makes the pane need
  // polling.
  EXPECT_TRUE(pane.needs_polling());
}

TEST(AgentModelsPane, OneSnapshotReadAtATime) {
  PaneHarness harness;
  auto manager = std::make_shared<FakeManager>();
  manager->current.models.push_back(installed("dl", services::phase::Downloading{1, 10}));
  Clock::time_point now = Clock::now();
  auto pane = AgentModelsPane::with_backend(manager, [&] { return now; });
  settle(pane);
  std::promise<void> release;
  // The gate is set after the first read, so only the next read hangs.
  manager->snapshot_gate = release.get_future().share();

  now += kPollInterval;
  EXPECT_TRUE(pane.update());
  // Waits for the worker to begin the read, which is counted as soon as it begins.
  for (int i = 0; i < 1000 && manager->snapshot_count() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(manager->snapshot_count(), 2);
  // The manager hangs: passes and polls come back, and no poll starts a read beside the one running.
  for (int i = 0; i < 5; ++i) {
    now += std::chrono::seconds(5);
    EXPECT_TRUE(pane.update());
    PaneHarness::pass(pane);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(manager->snapshot_count(), 2);
  // The hung read keeps the pane in its reading state, and it still asks to be synced while idle
  // so the reply gets picked up.
  EXPECT_TRUE(pane.reading());
  EXPECT_TRUE(pane.needs_idle_sync());

  // A refresh asked for meanwhile (after a request was carried out) follows the running read.
  pane.refresh();
  manager->current.models.back().phase = services::phase::Ready{false, std::nullopt};
  {
    std::lock_guard guard(manager->lock_);
    manager->snapshot_gate.reset();
  }
  release.set_value();
  settle(pane);
  // Three reads: the first, the hung one, and the deferred refresh.
  EXPECT_EQ(manager->snapshot_count(), 3);
  EXPECT_FALSE(pane.needs_polling());
  // The remaining two references are the test's local manager and the still-open pane.
  await_workers(manager, 2);
}

// --- Requests ---

struct RequestCase {
  std::string name;
  std::function<void(Scene&)> act;
  std::vector<std::string> calls;
  std::optional<std::string> message;
  // The status the shell shows afterwards, built from the key handed over (empty when none).
  std::function<OperationStatus(const std::string&)> status;
};

// Each case gets a fresh Scene, so calls, snapshots and flags never carry over between cases.
TEST(AgentModelsPane, CarriesOutRequests) {
  const std::vector<RequestCase> cases = {
      {"setup then confirm installs the pinned revision",
       [](Scene& s) {
         s.press(kSetupKey);
         s.pass();
         // The setup press alone only marks the recommendation as pending. Nothing is installed
         // until confirm.
         EXPECT_EQ(s.pane->pending_install(), "rec");
         s.press(kConfirmKey);
       },
       {"install rec@r7"}, std::nullopt, nullptr},
      {"setup then cancel installs nothing",
       [](Scene& s) {
         s.press(kSetupKey);
         s.pass();
         s.press(kCancelKey);
         s.pass();
         EXPECT_FALSE(s.pane->pending_install());
         // After cancel, confirm finds no pending install, so no call is made.
         s.press(kConfirmKey);
       },
       {}, std::nullopt, nullptr},
      {"confirm alone does nothing", [](Scene& s) { s.press(kConfirmKey); }, {}, std::nullopt, nullptr},
      {"two remove presses",
       [](Scene& s) {
         // The first Remove press only asks, with the 4.2 GiB figure from package(). Only a second
         // press on the same model removes it.
         s.press(local_model_control_id("idle", services::LocalModelAction::Remove));
         s.pass();
         EXPECT_TRUE(s.manager->taken_calls().empty());
         EXPECT_EQ(s.pane->status_message(),
                   "Remove Compact idle? This deletes its 4.2 GiB local snapshot. Tasks and workspace data are unchanged.");
         s.press(local_model_control_id("idle", services::LocalModelAction::Remove));
       },
       {"remove idle"}, std::nullopt, nullptr},
      {"a remove press on another model asks again",
       [](Scene& s) {
         s.press(local_model_control_id("idle", services::LocalModelAction::Remove));
         s.pass();
         // A press on a different model replaces the pending removal and its question, so nothing
         // is removed.
         s.press(local_model_control_id("busy", services::LocalModelAction::Remove));
         s.pass();
         EXPECT_EQ(s.pane->pending_removal(), "busy");
       },
       {}, "Remove Compact busy? This deletes its 4.2 GiB local snapshot. Tasks and workspace data are unchanged.",
       nullptr},
      {"start failing",
       [](Scene& s) {
         // The failure is set before the press, so the call is logged but fails. Its message shows
         // in the pane, and no refresh follows.
         s.manager->failure = "model service refused start";
         s.press(local_model_control_id("idle", services::LocalModelAction::Start));
       },
       {"start idle"}, "Start failed: model service refused start", nullptr},
      {"typed stop of a running model",
       [](Scene& s) { s.hand(op::Stop{"busy"}); },
       {"stop busy"}, std::nullopt,
       [](const std::string& key) { return succeeded(key, "Stop request accepted by the local model manager"); }},
      {"stop pressed while another operation runs leaves it alone",
       [](Scene& s) {
         // Another operation is marked running. The page's own stop still runs, but it leaves the
         // shell's status showing that operation.
         s.harness.mark_running("settings.agent-model-operation:\"StageAccelerator\"");
         s.press(local_model_control_id("busy", services::LocalModelAction::Stop));
       },
       {"stop busy"}, std::nullopt,
       [](const std::string&) {
         return OperationStatus(OperationStatus::Running{"settings.agent-model-operation:\"StageAccelerator\""});
       }},
      {"typed install of another revision",
       [](Scene& s) { s.hand(op::Install{"rec", "r6"}); },
       {}, std::nullopt,
       [](const std::string& key) {
         // r6 is not the recommended revision r7, so the pane refuses before calling the manager.
         return failed(key, "Installation could not start: the model or its revision is no longer the recommended one");
       }},
      {"typed install of the recommendation",
       [](Scene& s) { s.hand(op::Install{"rec", "r7"}); },
       {"install rec@r7"}, std::nullopt,
       [](const std::string& key) { return succeeded(key, "Model installation request accepted by the local model manager"); }},
      {"typed remove removes at once",
       [](Scene& s) { s.hand(op::Remove{"idle"}); },
       {"remove idle"}, std::nullopt,
       [](const std::string& key) { return succeeded(key, "Remove… request accepted by the local model manager"); }},
      {"typed start of a running model",
       [](Scene& s) { s.hand(op::Start{"busy"}); },
       {}, std::nullopt,
       [](const std::string& key) {
         // "busy" is already running, so Start is not an action it offers and the manager is never
         // called.
         return failed(key, "Start failed: the model is not installed or cannot do this now");
       }},
      {"typed retry of a model that is not installed",
       [](Scene& s) { s.hand(op::Retry{"gone", "r1"}); },
       {}, std::nullopt,
       [](const std::string& key) {
         // "gone" is not among the snapshot's models, so the retry ends without a call.
         return failed(key, "Retry install failed: the model is not installed or cannot do this now");
       }},
      {"accelerator request refreshes",
       [](Scene& s) { s.hand(op::StageAccelerator{}); },
       {"stage"}, std::nullopt,
       [](const std::string& key) { return succeeded(key, "Accelerator setup request accepted by the local model manager"); }},
      {"accelerator request failing",
       [](Scene& s) {
         s.manager->failure = "model service refused accelerator";
         s.hand(op::StageAccelerator{});
       },
       {"stage"}, "Accelerator setup could not start: model service refused accelerator",
       [](const std::string& key) {
         return failed(key, "Accelerator setup could not start: model service refused accelerator");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Scene scene;
    // The baseline count after the Scene's first settle, normally 1.
    const int snapshots = scene.manager->snapshot_count();
    const auto before = scene.harness.status();
    c.act(scene);
    // Captured before settle, so a handed-over operation is still Running and its key can be read.
    // Cases that hand nothing over get an empty key.
    const auto status_then = scene.harness.status();
    scene.settle();
    EXPECT_EQ(scene.manager->taken_calls(), c.calls);
    EXPECT_EQ(scene.pane->status_message(), c.message);
    // Every successful call is followed by a fresh snapshot.
    const bool succeeded_call = !c.calls.empty() && !scene.manager->failure;
    EXPECT_EQ(scene.manager->snapshot_count(), snapshots + (succeeded_call ? 1 : 0));
    if (c.status) {
      const auto* running = std::get_if<OperationStatus::Running>(&status_then);
      EXPECT_EQ(scene.harness.status(), c.status(running ? running->key : std::string()));
    } else {
      EXPECT_EQ(scene.harness.status(), before);
    }
    // No request is left waiting to run by surprise later.
    for (const std::string_view key : {kSetupKey, kConfirmKey, kCancelKey, kAcceleratorSetupKey}) {
      EXPECT_EQ(scene.flag(key), false) << key;
    }
    for (const auto& model : sample_snapshot().models) {
      // phase_actions gives the controls offered for each phase. The key of every such control
      // must read false after the case.
      for (const auto action : phase_actions(model.phase)) {
        EXPECT_EQ(scene.flag(local_model_control_id(model.package.id, action)), false);
      }
    }
  }
}

TEST(AgentModelsPane, AnOperationHandedOverWhileLoadingWaitsForTheFirstSnapshot) {
  std::promise<void> release;
  // The first snapshot is held, so the pane is open but not yet loaded.
  Scene scene(release.get_future().share());
  // The pass came back while the manager still holds the first snapshot; the page is loading.
  EXPECT_FALSE(scene.pane->loaded());
  EXPECT_TRUE(scene.pane->reading());
  EXPECT_TRUE(scene.pane->needs_idle_sync());
  const std::string start = scene.hand(op::Start{"idle"});
  // Several passes while loading neither fail the held operation nor call the manager.
  for (int i = 0; i < 3; ++i) scene.pass();
  // Held, not failed: the models are not known yet.
  EXPECT_TRUE(scene.harness.status().is_running(start));
  EXPECT_TRUE(scene.manager->taken_calls().empty());

  release.set_value();
  // Once the first snapshot arrives, the held start is carried out and its key is reset.
  scene.settle();
  EXPECT_TRUE(scene.pane->loaded());
  EXPECT_EQ(scene.manager->taken_calls(), std::vector<std::string>{"start idle"});
  EXPECT_EQ(scene.harness.status(), succeeded(start, "Start request accepted by the local model manager"));
  EXPECT_EQ(scene.flag(local_model_control_id("idle", services::LocalModelAction::Start)), false);
}

TEST(AgentModelsPane, ClosingWhileLoadingEndsTheHeldOperation) {
  std::promise<void> release;
  Scene scene(release.get_future().share());
  const std::string key = scene.hand(op::Remove{"idle"});
  scene.pass();
  // Destroying the pane while it holds an operation ends that operation as interrupted right away.
  scene.pane.reset();
  EXPECT_EQ(scene.harness.status(), failed(key, std::string(kInterruptedSentence)));
  // The first snapshot arrives for nobody.
  release.set_value();
  EXPECT_TRUE(scene.manager->taken_calls().empty());
}

TEST(AgentModelsPane, TypedOperationOfAnAbsentModelIsResetAndEnded) {
  Scene scene;
  // "later" is not in the snapshot, so the start fails at once.
  const std::string key = scene.hand(op::Start{"later"});
  scene.settle();
  EXPECT_EQ(scene.harness.status(), failed(key, "Start failed: the model is not installed or cannot do this now"));
  EXPECT_EQ(scene.flag(local_model_control_id("later", services::LocalModelAction::Start)), false);
  // When the model appears, nothing starts by surprise.
  scene.manager->current.models.push_back(installed("later", services::phase::Ready{false, std::nullopt}));
  // The start key was reset to false, so when the model shows up in a refresh nothing acts on it.
  scene.pane->refresh();
  scene.settle();
  EXPECT_TRUE(scene.manager->taken_calls().empty());
}

TEST(AgentModelsPane, NoticeIsKeptForItsProvider) {
  Scene scene;
  const ProviderNotice saved{"work", ProviderControl::Details, "Provider details saved."};
  (void)scene.pane->notice_cell().publish(saved);
  scene.pass();
  // The pane keeps the notice as the provider notice and empties the cell, so it is not taken
  // twice.
  EXPECT_EQ(scene.pane->provider_notice(), saved);
  EXPECT_EQ(scene.pane->notice_cell().snapshot(), std::nullopt);
  // It is no status of the local models.
  EXPECT_NE(scene.pane->status_message(), "Provider details saved.");
}

TEST(AgentModelsPane, TakesOnlyABooleanTrue) {
  orvo_doc::Document document;
  (void)document.put(orvo_doc::kRoot, "text", orvo_doc::ScalarValue::str("true"));
  (void)document.put(orvo_doc::kRoot, "off", orvo_doc::ScalarValue::boolean(false));
  (void)document.put(orvo_doc::kRoot, "on", orvo_doc::ScalarValue::boolean(true));
  // A string "true" is not a boolean and stays as it was, and a false or missing key yields false
  // without creating anything.
  EXPECT_FALSE(take_document_flag(document, orvo_doc::kRoot, "text"));
  EXPECT_EQ(lib::read_string(document, orvo_doc::kRoot, "text"), "true");
  EXPECT_FALSE(take_document_flag(document, orvo_doc::kRoot, "off"));
  EXPECT_FALSE(take_document_flag(document, orvo_doc::kRoot, "missing"));
  EXPECT_FALSE(lib::read_scalar(document, orvo_doc::kRoot, "missing"));
  // Taking a true flag writes false back, so a second take on the same key yields false.
  EXPECT_TRUE(take_document_flag(document, orvo_doc::kRoot, "on"));
  EXPECT_EQ(lib::read_bool(document, orvo_doc::kRoot, "on"), false);
  EXPECT_FALSE(take_document_flag(document, orvo_doc::kRoot, "on"));
}

// --- The manager's long calls ---

TEST(AgentModelsPane, LongCallsRunOnAWorker) {
  Scene scene;
  std::promise<void> release;
  // The gate holds every manager call made from now on.
  scene.manager->gate = release.get_future().share();
  const std::string key = scene.hand(op::Start{"idle"});
  scene.pass();
  // The pass came back while the manager is still busy.
  EXPECT_TRUE(scene.pane->working("idle"));
  EXPECT_FALSE(scene.pane->working("busy"));
  EXPECT_TRUE(scene.harness.status().is_running(key));

  // A second request for the same model is refused; another model's goes ahead.
  scene.press(local_model_control_id("idle", services::LocalModelAction::Start));
  scene.press(local_model_control_id("busy", services::LocalModelAction::Stop));
  scene.pass();
  EXPECT_EQ(scene.pane->status_message(), "Start failed: another request for this model is still running");
  EXPECT_TRUE(scene.pane->working("busy"));
  EXPECT_TRUE(scene.harness.status().is_running(key));

  release.set_value();
  scene.settle();
  auto calls = scene.manager->taken_calls();
  // The two workers may finish in either order, so the calls are sorted before comparing.
  std::sort(calls.begin(), calls.end());
  EXPECT_EQ(calls, (std::vector<std::string>{"start idle", "stop busy"}));
  EXPECT_EQ(scene.harness.status(), succeeded(key, "Start request accepted by the local model manager"));
}

// A snapshot with a recommendation, tiny-2.5 at r7, and no installed models, so an Install handed
// over for that revision is accepted.
constexpr std::string_view kRecommending = R"({"hardware":{"fit":"good","memory_gib":32,"accelerator":"none",
"reason":"Enough memory."},"recommendation":{"id":"tiny-2.5","name":"Tiny","description":"Small.","source":"s",
"revision":"r7","license":"MIT","license_url":"u","download_bytes":1,"installed_bytes":2},"models":[]})";

TEST(AgentModelsPane, FramesGoOnDuringASlowInstall) {
  PaneHarness harness;
  // Uses the real system manager against a stub program that answers with kRecommending and holds
  // any install until released.
  testing::ModelManagerStub stub(harness.home().root() / "stubs");
  stub.answer(kRecommending);
  stub.hold("install");
  auto manager = std::make_shared<services::SystemModelManager>();
  auto pane = AgentModelsPane::with_backend(manager)
                  .with_pane_operation(harness.operation_cell())
                  .with_operation_status(harness.status_cell());
  testing::PaneInALoop loop(pane);
  loop.frame();
  // Runs frames for up to 2000 × 5 ms until the first snapshot has loaded.
  for (int i = 0; i < 2000 && !pane.loaded(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    loop.frame();
  }
  ASSERT_TRUE(pane.snapshot().recommendation);
  const std::string key = harness.hand_over(panes::PaneOperation(AgentModelOperation(op::Install{"tiny-2.5", "r7"})));
  for (int i = 0; i < 10; ++i) loop.frame();
  // Ten frames came and went while the manager still installs.
  EXPECT_TRUE(pane.working("tiny-2.5"));
  EXPECT_TRUE(harness.status().is_running(key));
  stub.release();
  // Keeps running frames until no manager call is in flight, so the status can be checked.
  for (int i = 0; i < 2000 && pane.calls_in_flight(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    loop.frame();
  }
  EXPECT_EQ(harness.status(), succeeded(key, "Model installation request accepted by the local model manager"));
  EXPECT_EQ(pane.status_message(), std::nullopt);
  // The remaining two references are the test's local manager and the still-open pane.
  await_workers(manager, 2);
}

TEST(AgentModelsPane, ClosingWithACallRunningEndsTheOperation) {
  Scene scene;
  std::promise<void> release;
  scene.manager->gate = release.get_future().share();
  const std::string key = scene.hand(op::Remove{"idle"});
  scene.pass();
  ASSERT_TRUE(scene.pane->working("idle"));
  // Closing the pane while its worker is still held reports the operation as interrupted without
  // waiting for the reply.
  scene.pane.reset();
  EXPECT_EQ(scene.harness.status(), failed(key, std::string(kInterruptedSentence)));
  // The worker's late reply finds nobody listening.
  release.set_value();
}

// --- Secrets ---

TEST(AgentModelsPane, DroppingThePaneWipesTypedKeys) {
  Scene scene;
  // The page keeps its own reference to the input, so the pane going away does not free it.
  auto held_by_page = scene.pane->key_input("hosted");
  held_by_page->assign("sk-typed-but-unsaved");
  bool wiped_on_destroy = false;
  scene.pane->key_input("other")->assign("sk-other");
  // Checks that this input's storage is all zeros at the moment it is destroyed.
  scene.pane->key_input("other")->on_destroy_for_testing([&](std::span<const char> storage) {
    wiped_on_destroy = std::all_of(storage.begin(), storage.end(), [](char c) { return c == 0; });
  });
  scene.pane.reset();
  EXPECT_TRUE(wiped_on_destroy);
  // The input the page still holds is emptied and its storage zeroed as well.
  EXPECT_TRUE(held_by_page->empty());
  const auto storage = held_by_page->storage_for_testing();
  EXPECT_TRUE(std::all_of(storage.begin(), storage.end(), [](char c) { return c == 0; }));
}

// --- The root passes polling on ---

class Polling final : public orvo_ui::Widget {
 public:
  // A minimal page that only counts how often update is called and always gives the same answer.
  explicit Polling(bool answer) : answer_(answer) {}
  std::string_view type_name() const override { return "Polling"; }
  std::string_view name() const override { return "Polling"; }
  void sync(orvo_ui::SyncContext&) override {}
  orvo_ui::NodeId build_layout(orvo_ui::LayoutTree& tree, orvo_ui::LayoutContext&, orvo_ui::NodeMap& nodes) override {
    // If the tree refuses the node, this falls back to node 0, which is still recorded as this
    // widget.
    const orvo_ui::NodeId node = tree.new_with_children(orvo_ui::Style{}, {}).value_or(0);
    nodes[node] = this;
    return node;
  }
  void apply_layout(const orvo_ui::LayoutTree&, orvo_ui::NodeId, double, double) override {}
  void draw(orvo_ui::Scene&, orvo_ui::Affine, orvo_ui::TextRenderer&, const orvo_ui::Theme&,
            const orvo_ui::PresenceContext&) override {}
  void handle_event(const orvo_ui::Event&, orvo_ui::EventContext&) override {}
  orvo_ui::Rect get_rect() const override { return {}; }
  bool update() override {
    ++asked;
    return answer_;
  }
  int asked = 0;

 private:
  bool answer_;
};

// Runs for both answers, so the root passes the page's answer on instead of a fixed value.
TEST(AgentModelsRoot, RootAnswersItsPagesUpdate) {
  for (const bool answer : {true, false}) {
    PaneHarness harness;
    testing::PaneInALoop loop(harness.app(), 1280, 800);
    loop.frame();
    auto page = std::make_unique<Polling>(answer);
    Polling* polling = page.get();
    ASSERT_TRUE(harness.app().shell_mut());
    harness.app().shell_mut()->set_content(std::move(page));
    // The root's update asks the page exactly once and returns its answer.
    EXPECT_EQ(harness.app().update(), answer);
    EXPECT_EQ(polling->asked, 1);
    // The loop asks too, every frame.
    loop.frame();
    EXPECT_EQ(polling->asked, 2);
  }
}

}  // namespace
}  // namespace settings::panes::agent_models
