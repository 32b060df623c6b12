// The sound pane: construction, the handed-over operations and how each ends, the handlers'
// gating, streams, profiles, the speaker and microphone tests, the graph refresh and the view.
#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "fake_audio.h"
#include "harness/pane_harness.h"
#include "lib/settings_document.h"
#include "orvo_log/log.h"
#include "orvo_ui/widgets/button.h"
#include "orvo_ui/widgets/dropdown.h"
#include "panes/sound/audio_pane.h"
#include "panes/workers/worker_start.h"

namespace settings::panes::sound::testing {
namespace {

using actions::AudioOperation;
using panes::testing::find_widget;
using panes::testing::PaneHarness;
using panes::testing::PaneInALoop;
using panes::testing::texts_of;
using panes::OperationStatus;
using panes::PaneOperation;

// Used as the refresh interval so the pane never re-reads the graph on its own; tests that need a
// refresh set a zero interval instead, which refreshes on every pass.
constexpr auto kNever = std::chrono::steady_clock::duration::max();

// Shell gives the pane both the harness's operation cell and its status cell; Unattached gives it
// the operation cell only, as the tests that drive the controls or the document directly use.
enum class Mount { Shell, Unattached };

// A pane mounted as the pane table mounts it (or with its own cells only), on a fake sound system,
// seeded by one pass.
struct Mounted {
  // The order is what the tests rely on: the sample graph is put in first, so a setup can edit it
  // (one sink made mono) or replace it, and the setup runs before the pane is built, so the
  // failures, answers and settings file it arranges are what construction reads.
  explicit Mounted(const std::function<void(FakeAudio&, const PaneHarness&)>& setup = {}, Mount mount = Mount::Shell) {
    audio->graph = sample_graph();
    if (setup) setup(*audio, harness);
    // The fake is shared with the services, so the test keeps reading its calls, gates and meters
    // after handing it over.
    AudioPane built(fake_services(audio));
    // Set before the first pass so no timed refresh re-reads the graph behind a test's back.
    built.set_refresh_interval(kNever);
    // The pane is held by pointer so a test can close it mid-change by resetting it; the builder
    // calls take the moved pane and return the one that is kept.
    pane = mount == Mount::Shell ? std::make_unique<AudioPane>(std::move(built)
                                                                   .with_pane_operation(harness.operation_cell())
                                                                   .with_operation_status(harness.status_cell()))
                                 : std::make_unique<AudioPane>(std::move(built).with_pane_operation(harness.operation_cell()));
    // This first pass seeds the document from the first reading of the fake.
    pass();
    // Clears what construction and seeding called, so each test's expected list holds only the
    // calls of its own operation.
    audio->calls.clear();
  }
  // One pass, and further passes until a change sent to the (fake) platform has answered.
  void pass() {
    // One pass always runs, even when nothing is probing or in flight.
    PaneHarness::pass(*pane);
    // The ten-second limit keeps a fake that never answers from hanging the run; after it the
    // test's own checks see the unfinished state and fail.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // A pass only collects an answer that has already arrived, so the loop sleeps a millisecond
    // between passes rather than spinning.
    while ((pane->probing() || pane->change_in_flight()) && std::chrono::steady_clock::now() < limit) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      PaneHarness::pass(*pane);
    }
  }
  // Returns the key the runner gave the operation, and passes until its change has answered, so
  // the ended status can be checked at once.
  std::string hand(AudioOperation operation) {
    std::string key = harness.hand_over(PaneOperation(std::move(operation)));
    pass();
    return key;
  }
  // These accessors read keys at the root of the pane's own document; each gives an empty optional
  // when the key cannot be read as that kind of value.
  orvo_doc::Document& doc() { return *pane->own_document(); }
  std::optional<double> number(std::string_view key) { return lib::read_f64(doc(), orvo_doc::kRoot, key); }
  std::optional<bool> flag(std::string_view key) { return lib::read_bool(doc(), orvo_doc::kRoot, key); }
  std::optional<std::string> text(std::string_view key) { return lib::read_string(doc(), orvo_doc::kRoot, key); }
  // The result of the put is discarded on purpose; a test checks the effect on the pane instead.
  void put(std::string_view key, orvo_doc::ScalarValue value) { (void)doc().put(orvo_doc::kRoot, key, std::move(value)); }

  // Members are destroyed in reverse order, so the pane goes first, while the fake and the
  // harness's cells it points into still exist.
  PaneHarness harness;
  std::shared_ptr<FakeAudio> audio = std::make_shared<FakeAudio>();
  std::unique_ptr<AudioPane> pane;
};

// Builds the status an operation should end in: Succeeded or Failed, carrying the runner's key and
// the sentence.
OperationStatus ended(bool succeeded, const std::string& key, std::string message) {
  return succeeded ? OperationStatus(OperationStatus::Succeeded{key, std::move(message)})
                   : OperationStatus(OperationStatus::Failed{key, std::move(message)});
}

// Makes the fake refuse the named call with "boom"; the name is the first word of the entries in
// the calls list, and refusal sentences end in ": boom".
void fail(FakeAudio& audio, std::string call) { audio.failures[std::move(call)] = "boom"; }

// One row of the table below: calls is the exact ordered list of fake calls the operation makes
// (empty when there is nothing to change or the target is gone), and warning is a log message that
// must appear exactly once.
struct OperationCase {
  std::string_view name;
  AudioOperation operation;
  std::function<void(FakeAudio&)> setup;
  bool succeeded;
  std::string message;
  std::vector<std::string> calls;
  std::string_view warning = {};
};

// Every variant, carried out, refused by the platform, with nothing to do, or on a target the
// graph no longer has; each ends under the key the runner gave it.
TEST(AudioPane, HandedOverOperationsEndUnderTheirKey) {
  using Op = AudioOperation;
  // Leaves the fake as the sample graph.
  const auto none = [](FakeAudio&) {};
  // Percentages come from the value: 0.4 is sent as "set_volume 40" and reported as 40%. The
  // seeded volume is 0.5, so 0.5004 is within 0.001 of it and succeeds as 50% with no call.
  // Already-applied values (mute off, device 40, profile 1, stream 70 at 0.8) also succeed without
  // a call, while unknown ids such as 99 fail before any call.
  const std::vector<OperationCase> cases = {
      {"volume", Op::SetOutputVolume{0.4}, none, true, "Output volume set to 40%.", {"set_volume 40"}},
      {"volume that does not survive narrowing", Op::SetOutputVolume{0.1}, none, true, "Output volume set to 10%.",
       {"set_volume 10"}},
      {"volume within 0.001", Op::SetOutputVolume{0.5004}, none, true, "Output volume set to 50%.", {}},
      {"volume refused", Op::SetOutputVolume{0.4}, [](auto& a) { fail(a, "set_volume"); }, false,
       "Output volume could not be changed: boom", {"set_volume 40"}, "audio pane dispatch failed"},
      {"input level", Op::SetInputVolume{0.3}, none, true, "Input level set to 30%.", {"input_level 30"}},
      {"input level refused", Op::SetInputVolume{0.3}, [](auto& a) { fail(a, "input_level"); }, false,
       "Input level could not be changed: boom", {"input_level 30"}, "audio pane dispatch failed"},
      {"mute", Op::SetOutputMuted{true}, none, true, "Output muted.", {"set_mute true"}},
      {"mute unchanged", Op::SetOutputMuted{false}, none, true, "Output unmuted.", {}},
      {"mute refused", Op::SetOutputMuted{true}, [](auto& a) { fail(a, "set_mute"); }, false,
       "Output mute could not be changed: boom", {"set_mute true"}, "audio pane dispatch failed"},
      {"balance", Op::SetBalance{0.25}, none, true, "Output balance set to 25%.", {}},
      {"balance unchanged", Op::SetBalance{0.5}, none, true, "Output balance set to 50%.", {}},
      {"mono", Op::SetMono{true}, none, true, "Mono output enabled.", {}},
      {"mono unchanged", Op::SetMono{false}, none, true, "Mono output disabled.", {}},
      {"output device", Op::SelectOutput{41}, none, true, "Audio output device changed.", {"set_default 41"}},
      {"output device already default", Op::SelectOutput{40}, none, true, "Audio output device changed.", {}},
      {"output device gone", Op::SelectOutput{99}, none, false,
       "Output device could not be changed: audio output device is no longer available", {}},
      {"output device refused", Op::SelectOutput{41}, [](auto& a) { fail(a, "set_default"); }, false,
       "Output device could not be changed: boom", {"set_default 41"}, "audio pane device switch failed"},
      {"input device already default", Op::SelectInput{50}, none, true, "Audio input device changed.", {}},
      {"input device gone", Op::SelectInput{99}, none, false,
       "Input device could not be changed: audio input device is no longer available", {}},
      {"route to a device", Op::RouteStream{71, true, 41}, none, true, "Audio stream route changed.",
       {"route_stream 71 1041"}},
      {"route to the default", Op::RouteStream{70, true, std::nullopt}, none, true, "Audio stream route changed.",
       {"unroute_stream 70"}},
      {"route already applied", Op::RoutePlayback{70, 41}, none, true, "Audio stream route changed.", {}},
      {"recording route", Op::RouteRecording{72, 50}, none, true, "Audio stream route changed.", {"route_stream 72 1050"}},
      {"route of a stream gone", Op::RouteStream{99, true, 40}, none, false,
       "Audio stream route could not be changed: audio stream is no longer available", {}},
      {"route to a device gone", Op::RoutePlayback{70, 99}, none, false,
       "Audio stream route could not be changed: audio route is no longer available", {}},
      {"route to an unknown id", Op::RouteStream{70, true, 99}, none, false,
       "Audio stream route could not be changed: audio route is no longer available", {}},
      {"route refused", Op::RouteStream{70, true, 40}, [](auto& a) { fail(a, "route_stream"); }, false,
       "Audio stream route could not be changed: boom", {"route_stream 70 1040"}, "audio pane stream route failed"},
      {"stream volume", Op::SetStreamVolume{70, 0.3}, none, true, "Audio stream volume changed.",
       {"set_node_volume 70 0.30"}},
      {"stream volume unchanged", Op::SetStreamVolume{70, 0.8}, none, true, "Audio stream volume changed.", {}},
      {"stream volume gone", Op::SetStreamVolume{99, 0.3}, none, false,
       "Audio stream volume could not be changed: audio stream is no longer available", {}},
      {"stream volume refused", Op::SetStreamVolume{70, 0.3}, [](auto& a) { fail(a, "set_node_volume"); }, false,
       "Audio stream volume could not be changed: boom", {"set_node_volume 70 0.30"}, "audio pane stream volume failed"},
      {"stream mute", Op::SetStreamMuted{72, true}, none, true, "Audio stream mute changed.", {"set_node_mute 72 true"}},
      {"stream mute unchanged", Op::SetStreamMuted{72, false}, none, true, "Audio stream mute changed.", {}},
      {"stream mute gone", Op::SetStreamMuted{99, true}, none, false,
       "Audio stream mute could not be changed: audio stream is no longer available", {}},
      {"stream mute refused", Op::SetStreamMuted{72, true}, [](auto& a) { fail(a, "set_node_mute"); }, false,
       "Audio stream mute could not be changed: boom", {"set_node_mute 72 true"}, "audio pane stream mute failed"},
      {"profile", Op::SetDeviceProfile{30, 2}, none, true, "Audio device profile changed.", {"set_device_profile 30 2"}},
      {"profile already active", Op::SetDeviceProfile{30, 1}, none, true, "Audio device profile changed.", {}},
      {"profile unavailable", Op::SetDeviceProfile{30, 3}, none, false,
       "Audio device profile could not be changed: audio profile is no longer available", {}},
      {"profile of a device gone", Op::SetDeviceProfile{99, 1}, none, false,
       "Audio device profile could not be changed: audio hardware is no longer available", {}},
      {"profile refused", Op::SetDeviceProfile{30, 2}, [](auto& a) { fail(a, "set_device_profile"); }, false,
       "Audio device profile could not be changed: boom", {"set_device_profile 30 2"}, "audio profile change failed"},
      {"diagnostics", Op::ToggleDiagnostics{}, none, true, "Speaker diagnostics shown.", {}},
      {"left speaker", Op::TestChannel{true}, none, true, "Left speaker test started.",
       {"channel_test alsa_output.speakers left"}},
      {"right speaker refused", Op::TestChannel{false}, [](auto& a) { fail(a, "channel_test"); }, false,
       "Could not test the right speaker: boom", {"channel_test alsa_output.speakers right"}},
      {"speaker test on a mono output", Op::TestChannel{true}, [](auto& a) { a.graph.sinks[0].channels = 1; }, false,
       "Could not test the left speaker: Speaker test requires a stereo PipeWire sink", {}},
      {"microphone", Op::ToggleMicrophoneMeter{}, none, true, "Microphone level test started for eight seconds.",
       {"meter alsa_input.mic 8000"}},
      {"microphone without a source", Op::ToggleMicrophoneMeter{}, [](auto& a) { a.graph.sources.clear(); }, false,
       "Could not test the microphone: No PipeWire microphone is available", {}},
  };
  // Each case gets a fresh pane and fake, so no earlier case's document or applied state carries
  // over.
  for (const OperationCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Adapts the case's one-argument setup to the fixture's two-argument one.
    Mounted mounted([&](FakeAudio& audio, const PaneHarness&) { c.setup(audio); });
    // The capture starts after construction, so only warnings logged while the operation runs are
    // counted.
    orvo_log::CaptureScope log;
    const std::string key = mounted.hand(c.operation);
    EXPECT_EQ(mounted.harness.status(), ended(c.succeeded, key, c.message));
    EXPECT_EQ(mounted.audio->calls, c.calls);
    // Warnings are checked only where a case names one; other cases may log freely.
    if (!c.warning.empty()) {
      EXPECT_EQ(log.count(c.warning), 1u);
    }
    // The pass after ends nothing again and calls nothing.
    mounted.audio->calls.clear();
    // The status must stay as it ended and no call be repeated, so an ended operation is not taken
    // up again by a later pass.
    mounted.pass();
    EXPECT_EQ(mounted.harness.status(), ended(c.succeeded, key, c.message));
    EXPECT_TRUE(mounted.audio->calls.empty());
  }
}

// All six calls below fail, so each refused change must put its document key back to the value
// last applied, with no further call.
TEST(AudioPane, RefusedChangesReturnTheDocumentToTheAppliedState) {
  Mounted mounted([](FakeAudio& audio, const PaneHarness&) {
    // A route to the default goes out as "unroute_stream", so that is the call that must fail for
    // the RouteStream with no target.
    for (const char* call : {"set_volume", "set_mute", "set_default", "unroute_stream", "set_node_volume", "set_device_profile"}) {
      fail(audio, call);
    }
  });
  orvo_log::CaptureScope log;
  mounted.hand(AudioOperation::SetOutputVolume{0.4});
  EXPECT_EQ(mounted.number(kVolumeKey), 0.5);
  // The pane's own message uses a shorter sentence than the status ("Volume", not "Output
  // volume").
  EXPECT_EQ(mounted.pane->message(), "Volume could not be changed: boom");
  mounted.hand(AudioOperation::SetOutputMuted{true});
  EXPECT_EQ(mounted.flag(kMutedKey), false);
  mounted.hand(AudioOperation::SelectOutput{41});
  EXPECT_EQ(mounted.text(kOutputDeviceKey), "Built-in Speakers");
  mounted.hand(AudioOperation::RouteStream{70, true, std::nullopt});
  EXPECT_EQ(mounted.text(stream_sink_key(70)), "Wireless Headphones");
  mounted.hand(AudioOperation::SetStreamVolume{70, 0.2});
  EXPECT_NEAR(*mounted.number(stream_volume_key(70)), 0.8, 1e-6);
  mounted.hand(AudioOperation::SetDeviceProfile{30, 2});
  // The profile key returns to the seeded active profile of device 30.
  EXPECT_EQ(mounted.text(device_profile_key(30)), "Analog Stereo Output");
  // The message keeps only the latest refusal, here the profile one.
  EXPECT_EQ(mounted.pane->message(), "Device profile could not be changed: boom");
  const auto events = log.events();
  // The route failure is logged with fields naming the call, the stream and the error, rendered in
  // that order.
  const auto route = std::find_if(events.begin(), events.end(), [](const auto& e) { return e.message == "audio pane stream route failed"; });
  ASSERT_NE(route, events.end());
  EXPECT_EQ(route->rendered(), "audio pane stream route failed op=route_stream stream=70 error=boom");
}

// The fake's gate is a shared future it waits on before answering, which keeps the change in
// flight for as long as the test likes.
TEST(AudioPane, ChangesRunOffTheInterfaceThreadOneAtATime) {
  Mounted mounted;
  std::promise<void> open;
  mounted.audio->gate = open.get_future().share();
  const std::string key = mounted.harness.hand_over(PaneOperation(AudioOperation(AudioOperation::SetOutputVolume{0.4})));
  // Bare passes are used because the fixture's pass would wait on the gate; three of them show
  // that a pass returns while the change is held and the status stays Running.
  for (int i = 0; i < 3; ++i) PaneHarness::pass(*mounted.pane);
  EXPECT_TRUE(mounted.pane->change_in_flight());
  EXPECT_EQ(mounted.harness.status(), OperationStatus(OperationStatus::Running{key}));
  open.set_value();
  mounted.pass();
  EXPECT_EQ(mounted.harness.status(), ended(true, key, "Output volume set to 40%."));
  EXPECT_EQ(mounted.audio->calls, std::vector<std::string>{"set_volume 40"});

  // A pane closed while its change runs ends the operation; the late answer is dropped.
  std::promise<void> later;
  // A fresh gate holds the mute change in flight.
  mounted.audio->gate = later.get_future().share();
  const std::string muting = mounted.harness.hand_over(PaneOperation(AudioOperation(AudioOperation::SetOutputMuted{true})));
  PaneHarness::pass(*mounted.pane);
  // Resetting the pointer closes the pane while the change runs; the status must already be Failed
  // with the interrupted sentence before the gate opens.
  mounted.pane.reset();
  EXPECT_EQ(mounted.harness.status(), ended(false, muting, std::string(kInterruptedSentence)));
  // Opening the gate lets the held change finish, and the test then waits until the fake has
  // answered both changes, so it does not end while a worker still holds the fake.
  later.set_value();
  while (mounted.audio->answered < 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Built by hand, with no seeding pass, and with the gate closed before construction, so the first
// reading itself is held.
TEST(AudioPane, AnOperationHandedOverBeforeTheFirstReadingWaitsForIt) {
  PaneHarness harness;
  auto audio = std::make_shared<FakeAudio>();
  audio->graph = sample_graph();
  std::promise<void> open;
  audio->gate = open.get_future().share();
  AudioPane pane =
      AudioPane(fake_services(audio)).with_pane_operation(harness.operation_cell()).with_operation_status(harness.status_cell());
  const std::string key = harness.hand_over(PaneOperation(AudioOperation(AudioOperation::SetOutputVolume{0.4})));
  // The first pass takes the operation out of the cell and marks it Running even though the
  // reading it needs has not arrived.
  PaneHarness::pass(pane);
  EXPECT_TRUE(pane.probing());
  EXPECT_FALSE(harness.operation_cell().snapshot().has_value()) << "taken in the first pass";
  EXPECT_EQ(harness.status(), OperationStatus(OperationStatus::Running{key}));
  open.set_value();
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // A do-while, so at least one more pass runs after the gate opens; probing was seen true just
  // before.
  do {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    PaneHarness::pass(pane);
  } while ((pane.probing() || pane.change_in_flight()) && std::chrono::steady_clock::now() < limit);
  EXPECT_EQ(harness.status(), ended(true, key, "Output volume set to 40%."));
  // Calls are not cleared here, so this also shows that the first reading adds nothing to the
  // calls list.
  EXPECT_EQ(audio->calls, std::vector<std::string>{"set_volume 40"});
}

// A running operation may carry out only its own change; other differences between the document
// and the applied state are undone without a report.
TEST(AudioPane, OnlyTheRunningOperationsChangeIsCarriedOut) {
  Mounted mounted;
  // Another audio operation runs: a change of the output volume in the document is undone unreported.
  mounted.put(kVolumeKey, orvo_doc::ScalarValue::f64(0.9));
  // Only the input level is sent, and the stray volume edit goes back to the applied 0.5 with no
  // call.
  const std::string key = mounted.hand(AudioOperation::SetInputVolume{0.3});
  EXPECT_EQ(mounted.harness.status(), ended(true, key, "Input level set to 30%."));
  EXPECT_EQ(mounted.audio->calls, std::vector<std::string>{"input_level 30"});
  EXPECT_EQ(mounted.number(kVolumeKey), 0.5);

  // A running operation of another area keeps the handlers idle.
  mounted.audio->calls.clear();
  // With a display operation marked Running, the audio handlers leave the document alone: the 0.9
  // stays and nothing is called.
  mounted.harness.mark_running("settings.display-operation:{\"SetBrightness\":{\"value\":0.5}}");
  mounted.put(kVolumeKey, orvo_doc::ScalarValue::f64(0.9));
  mounted.pass();
  EXPECT_EQ(mounted.number(kVolumeKey), 0.9);
  EXPECT_TRUE(mounted.audio->calls.empty());
  // An audio operation left Running with nobody's change in hand undoes it without a report.
  mounted.harness.mark_running("settings.audio-operation:\"ToggleDiagnostics\"");
  mounted.pass();
  EXPECT_EQ(mounted.number(kVolumeKey), 0.5);
  EXPECT_TRUE(std::holds_alternative<OperationStatus::Running>(mounted.harness.status()));
  EXPECT_FALSE(mounted.pane->speaker_tests_shown());
}

// The pane takes only audio operations; a display operation stays in the cell untouched after a
// full pass.
TEST(AudioPane, AnOperationOfAnotherAreaStaysInTheCell) {
  Mounted mounted;
  const PaneOperation other(actions::DisplayOperation(actions::DisplayOperation::SetBrightness{0.5}));
  mounted.harness.hand_over(other);
  mounted.pass();
  EXPECT_EQ(mounted.harness.operation_cell().snapshot(), other);
}

// The first block has its own scope, so its pane and harness are gone before the second fixture is
// built.
TEST(AudioPane, PreferencesAreSavedAndASaveFailureIsReported) {
  {
    Mounted mounted;
    mounted.hand(AudioOperation::SetBalance{0.25});
    mounted.hand(AudioOperation::SetMono{true});
    EXPECT_EQ(mounted.pane->message(), "Mono output is active for this desktop session.");
    mounted.hand(AudioOperation::SelectOutput{41});
    // The file is written by the pane after each preference change; all three changes must be in
    // it.
    const auto saved = mounted.harness.home().read("config/orvo/settings.json");
    ASSERT_TRUE(saved);
    EXPECT_NE(saved->find("\"balance\": 0.25"), std::string::npos) << *saved;
    EXPECT_NE(saved->find("\"mono_output\": true"), std::string::npos);
    EXPECT_NE(saved->find("\"output_device\": \"Wireless Headphones\""), std::string::npos);
  }
  // A settings file that cannot be read is never written over.
  Mounted mounted([](FakeAudio&, const PaneHarness& harness) {
    // A directory where the settings file should be makes the file unreadable.
    std::filesystem::create_directories(harness.home().config() / "orvo/settings.json");
  });
  orvo_log::CaptureScope log;
  // Mono is refused when it cannot be saved: the status fails with the save sentence and both the
  // document and the applied state keep mono off.
  std::string key = mounted.hand(AudioOperation::SetMono{true});
  const OperationStatus status = mounted.harness.status();
  const auto* failed = std::get_if<OperationStatus::Failed>(&status);
  ASSERT_TRUE(failed);
  EXPECT_TRUE(failed->message.starts_with("Audio preference could not be saved: ")) << failed->message;
  EXPECT_EQ(mounted.flag(kMonoKey), false);
  EXPECT_FALSE(mounted.pane->applied_mono());
  // A device change still succeeds and is applied when the save fails.
  key = mounted.hand(AudioOperation::SelectOutput{41});
  EXPECT_EQ(mounted.harness.status(), ended(true, key, "Audio output device changed."));
  EXPECT_EQ(mounted.pane->default_output_name(), "Wireless Headphones");
  // Each of the two failed saves logs once.
  EXPECT_EQ(log.count("failed to persist audio prefs"), 2u);
}

// The input level is read from the text of an input volume query; the output volume query is made
// to fail, so output volume and mute take their fallbacks of 0.5 and false.
TEST(AudioPane, ConstructionProbesAndTheirFallbacks) {
  struct Case {
    std::optional<std::string> answer;
    double input_level;
  };
  // Worked cases: "0.40 [MUTED]" reads 0.4; a missing or unreadable number and a failed query fall
  // back to 0.75; 1.7 is clamped to 1.0.
  for (const Case& c : {Case{"Volume: 0.40 [MUTED]\n", 0.4}, Case{"Volume:\n", 0.75}, Case{"Volume: 1.7", 1.0},
                        Case{"Volume: loud", 0.75}, Case{std::nullopt, 0.75}}) {
    // A failed query has no text, so it is traced as "(failed)".
    SCOPED_TRACE(c.answer.value_or("(failed)"));
    Mounted mounted([&](FakeAudio& audio, const PaneHarness&) {
      audio.input_answer = c.answer;
      audio.volume_state = std::unexpected("no sound server");
    });
    EXPECT_NEAR(*mounted.number(kInputVolumeKey), c.input_level, 1e-6);
    EXPECT_EQ(mounted.number(kVolumeKey), 0.5);
    EXPECT_EQ(mounted.flag(kMutedKey), false);
  }
  // Without a graph the device lists come from `wpctl status`.
  Mounted listed([](FakeAudio& audio, const PaneHarness&) {
    // An empty graph makes the pane fall back to the status listing: two sinks, 48 and 49, with
    // the starred line taken as the default.
    audio.graph = {};
    audio.status_answer = "Audio\n ├─ Sinks:\n │  *   48. Desk Speakers  [vol: 0.40]\n │      49. HDMI Output\n";
  });
  ASSERT_EQ(listed.pane->output_devices().size(), 2u);
  EXPECT_EQ(listed.pane->default_output_name(), "Desk Speakers");
  EXPECT_EQ(listed.text(kOutputDeviceKey), "Desk Speakers");
}

// The reading must happen on a worker; when none can start the pane reports it and stays empty
// rather than reading on the interface thread.
TEST(AudioPane, NothingIsReadOnTheInterfaceThreadWhenNoWorkerCanStart) {
  PaneHarness harness;
  auto audio = std::make_shared<FakeAudio>();
  audio->graph = sample_graph();
  // Held in an optional so the pane is built inside the refusing scope and still outlives it.
  std::optional<AudioPane> pane;
  {
    // Worker starts are refused only while this object is alive, that is during construction.
    panes::workers::testing::RefuseStarts refusing;
    pane.emplace(fake_services(audio));
  }
  EXPECT_EQ(pane->message(), "Could not read the sound system: could not start a worker");
  EXPECT_TRUE(pane->output_devices().empty()) << "the graph was read on the interface thread";
  EXPECT_FALSE(pane->probing());
}

// The settings file names a preferred output and input; the output is made default by its
// description, while "Missing Mic" matches no source, so the default input stays as it was.
TEST(AudioPane, PreferredDevicesAreMadeDefaultByDescription) {
  Mounted mounted([](FakeAudio& audio, const PaneHarness& harness) {
    harness.home().write("config/orvo/settings.json",
                         R"({"audio": {"event_sounds": true, "chat_join": true, "chat_leave": true,
                              "output_device": "Wireless Headphones", "input_device": "Missing Mic"}})");
    (void)audio;
  });
  // The calls of the construction were cleared by the fixture: look at the result.
  EXPECT_EQ(mounted.pane->default_output_name(), "Wireless Headphones");
  EXPECT_EQ(mounted.text(kOutputDeviceKey), "Wireless Headphones");
  // The fallback default input is the graph's own default, "Built-in Microphone".
  EXPECT_EQ(mounted.pane->default_input_name(), "Built-in Microphone");
  ASSERT_EQ(mounted.pane->output_devices().size(), 2u);
  // The preferred device is the second output, and exactly one of the two is marked default.
  EXPECT_FALSE(mounted.pane->output_devices()[0].is_default);
  EXPECT_TRUE(mounted.pane->output_devices()[1].is_default);
}

// Unattached, so changes are driven through the document keys rather than handed-over operations.
TEST(AudioPane, StreamsAreAdoptedOnceAndFollowTheirDocumentKeys) {
  Mounted mounted({}, Mount::Unattached);
  AudioPane& pane = *mounted.pane;
  // A stream without a reported volume enters at full volume; routes read "Default" on the default node.
  EXPECT_EQ(mounted.number(stream_volume_key(71)), 1.0);
  EXPECT_EQ(mounted.text(stream_sink_key(71)), "Default");
  EXPECT_EQ(mounted.text(stream_sink_key(70)), "Wireless Headphones");
  EXPECT_EQ(mounted.text(stream_sink_key(72)), "Default");

  // A change of 0.0005 is no change.
  mounted.put(stream_volume_key(70), orvo_doc::ScalarValue::f64(0.8005));
  // 0.8005 differs from the applied 0.8 by 0.0005, below the change threshold, so no call is made.
  mounted.pass();
  EXPECT_TRUE(mounted.audio->calls.empty());
  // A description no output carries routes the stream to the default.
  mounted.put(stream_sink_key(70), orvo_doc::ScalarValue::str("Unplugged Speakers"));
  // An unknown description is not an error: the stream is routed back to the default with
  // "unroute_stream".
  mounted.pass();
  EXPECT_EQ(mounted.audio->calls, std::vector<std::string>{"unroute_stream 70"});

  // After a topology change the maps keep only streams still present; a new id is adopted afresh.
  mounted.audio->graph.playback_streams.erase(mounted.audio->graph.playback_streams.begin());
  mounted.audio->graph.playback_streams.push_back({"Music", std::nullopt, std::nullopt, 0.3F, 80, true, true});
  // A zero interval makes the next pass re-read the graph.
  pane.set_refresh_interval(std::chrono::steady_clock::duration::zero());
  mounted.pass();
  // Stream 70's applied route, volume and mute entries are dropped with it, and 80 is adopted with
  // its reported volume and mute.
  EXPECT_EQ(pane.known_streams(), (std::set<std::uint32_t>{71, 72, 80}));
  EXPECT_FALSE(pane.applied_stream_routes().contains(70));
  EXPECT_FALSE(pane.applied_stream_volumes().contains(70));
  EXPECT_FALSE(pane.applied_stream_mutes().contains(70));
  EXPECT_NEAR(*mounted.number(stream_volume_key(80)), 0.3, 1e-6);
  EXPECT_EQ(mounted.flag(stream_muted_key(80)), true);
}

TEST(AudioPane, SpeakerAndMicrophoneTests) {
  Mounted mounted;
  AudioPane& pane = *mounted.pane;
  FakeAudio& audio = *mounted.audio;
  // Starting a second tone drops the first, so at most one tone plays at a time.
  mounted.hand(AudioOperation::TestChannel{false});
  const std::string key = mounted.hand(AudioOperation::TestChannel{true});
  ASSERT_EQ(audio.speaker_tests.size(), 2u);
  EXPECT_TRUE(audio.speaker_tests[0]->dropped);
  EXPECT_FALSE(audio.speaker_tests[1]->dropped);
  EXPECT_EQ(mounted.harness.status(), ended(true, key, "Left speaker test started."));
  EXPECT_EQ(pane.message(), "Playing a short left-channel tone…");
  // Marking the fake tone as stopped stands for a tone that ends on its own; the next pass notices
  // it and says so.
  audio.speaker_tests[1]->running = false;
  mounted.pass();
  EXPECT_FALSE(pane.speaker_test_running());
  EXPECT_EQ(pane.message(), "Speaker test finished.");

  // Hiding the diagnostics ends a running tone.
  mounted.hand(AudioOperation::ToggleDiagnostics{});
  mounted.hand(AudioOperation::TestChannel{true});
  const std::string hidden = mounted.hand(AudioOperation::ToggleDiagnostics{});
  EXPECT_EQ(mounted.harness.status(), ended(true, hidden, "Speaker diagnostics hidden."));
  EXPECT_TRUE(audio.speaker_tests.back()->dropped);
  // Hiding also writes the advanced flag back to false in the document.
  EXPECT_EQ(mounted.flag(kAdvancedKey), false);

  // The meter: small level moves do not rebuild the view; a second request stops it.
  mounted.hand(AudioOperation::ToggleMicrophoneMeter{});
  (void)pane.take_structure_dirty();
  auto& meter = *audio.meters.back();
  // A move rebuilds the view only when it is far enough from the level of the last rebuild: 0.40
  // to 0.41 (0.01) does not, 0.40 to 0.42 (0.02) does, 0.42 to 0.435 (0.015) does not.
  const std::pair<float, bool> moves[] = {{0.40F, true}, {0.41F, false}, {0.42F, true}, {0.435F, false}};
  for (const auto& [level, rebuilds] : moves) {
    meter.level = level;
    mounted.pass();
    EXPECT_EQ(pane.take_structure_dirty(), rebuilds) << level;
  }
  // A second request stops the running meter and drops it.
  const std::string stop = mounted.hand(AudioOperation::ToggleMicrophoneMeter{});
  EXPECT_EQ(mounted.harness.status(), ended(true, stop, "Microphone test stopped; no audio was saved."));
  EXPECT_EQ(pane.message(), "Microphone test stopped; no audio was saved.");
  EXPECT_TRUE(meter.dropped);

  // A meter that ends by itself.
  mounted.hand(AudioOperation::ToggleMicrophoneMeter{});
  // Marking the fake meter as stopped stands for one that ends by itself.
  audio.meters.back()->running = false;
  mounted.pass();
  EXPECT_FALSE(pane.microphone_meter_running());
  EXPECT_EQ(pane.message(), "Microphone test finished; no audio was saved.");
}

TEST(AudioPane, GraphRefreshFollowsTheTopology) {
  Mounted mounted;
  AudioPane& pane = *mounted.pane;
  FakeAudio& audio = *mounted.audio;
  // Both tests are started so the refreshes below can show whether they survive.
  mounted.hand(AudioOperation::TestChannel{true});
  mounted.hand(AudioOperation::ToggleMicrophoneMeter{});
  (void)pane.take_structure_dirty();

  // The maximum interval never refreshes.
  audio.graph.sinks.pop_back();
  // With the never interval the removed sink is not seen; the pane still lists two outputs.
  mounted.pass();
  EXPECT_EQ(pane.output_devices().size(), 2u);

  // A zero interval refreshes on every pass; a volume-only change keeps the graph and the tests.
  pane.set_refresh_interval(std::chrono::steady_clock::duration::zero());
  // The graph is reset to the sample, undoing the earlier removal, so the only difference from
  // what the pane holds is one stream's volume.
  audio.graph = sample_graph();
  audio.graph.playback_streams[0].volume = 0.1F;
  // A volume-only change keeps both tests running and does not rebuild the view.
  mounted.pass();
  EXPECT_TRUE(pane.speaker_test_running());
  EXPECT_FALSE(pane.take_structure_dirty());

  // A changed topology stops both tests, rebuilds the device lists and the view.
  audio.graph.sinks.pop_back();
  audio.graph.playback_streams.erase(audio.graph.playback_streams.begin());
  // Removing a sink and a stream changes the topology: the device list shrinks to one, both tests
  // are dropped, stream 70 is forgotten and the view is rebuilt.
  mounted.pass();
  EXPECT_EQ(pane.output_devices().size(), 1u);
  EXPECT_FALSE(pane.speaker_test_running());
  EXPECT_FALSE(pane.microphone_meter_running());
  EXPECT_TRUE(audio.speaker_tests.back()->dropped);
  EXPECT_TRUE(audio.meters.back()->dropped);
  EXPECT_FALSE(pane.known_streams().contains(70));
  EXPECT_TRUE(pane.take_structure_dirty());
  // Profiles applied before stay.
  EXPECT_EQ(pane.applied_device_profiles().at(30), "Analog Stereo Output");
}

// Seeding fills the document once, from the first reading; later passes must not overwrite what
// was written after it.
TEST(AudioPane, SeedingHappensOnce) {
  Mounted mounted({}, Mount::Unattached);
  EXPECT_EQ(mounted.flag(kAdvancedKey), false);
  EXPECT_EQ(mounted.text(device_profile_key(30)), "Analog Stereo Output");
  // A change made after seeding is carried out, not overwritten by a second seeding.
  mounted.put(kVolumeKey, orvo_doc::ScalarValue::f64(0.7));
  mounted.pass();
  // The edit to 0.7 is carried out as a change, "set_volume 70".
  EXPECT_EQ(mounted.audio->calls, std::vector<std::string>{"set_volume 70"});
  // A further pass keeps 0.7 in the document and as the applied volume.
  mounted.pass();
  EXPECT_EQ(mounted.number(kVolumeKey), 0.7);
  EXPECT_NEAR(mounted.pane->applied_output_volume(), 0.7, 1e-6);
}

// --- the view ---

struct Shown {
  // Members are initialized in declaration order, so the mounted pane exists before the loop is
  // built around it.
  explicit Shown(const std::function<void(FakeAudio&)>& setup = {}, Mount mount = Mount::Shell)
      : mounted([&](FakeAudio& audio, const PaneHarness&) {
          if (setup) setup(audio);
        }, mount),
        loop(*mounted.pane, 1280, 800) {}
  orvo_ui::Widget* find(std::string_view id) { return find_widget(*mounted.pane, id); }
  // Frames until a change sent to the platform has answered.
  void frames() {
    // Unlike the fixture's pass, this waits only for a change in flight, not for a probe.
    loop.frame();
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (mounted.pane->change_in_flight() && std::chrono::steady_clock::now() < limit) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      loop.frame();
    }
  }
  // A dropdown's accessibility label shows its current choice; empty when the id is missing or is
  // not a dropdown.
  std::optional<std::string> placeholder(std::string_view id) {
    auto* dropdown = dynamic_cast<orvo_ui::Dropdown*>(find(id));
    if (!dropdown) return std::nullopt;
    return dropdown->accessibility()->label;
  }
  // True only when a whole text of the view equals the given text.
  bool shows(std::string_view text) {
    const auto texts = texts_of(*mounted.pane);
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }
  Mounted mounted;
  PaneInALoop loop;
};

TEST(AudioPaneView, ShowsTheDevicesStreamsAndProfiles) {
  Shown shown;
  EXPECT_TRUE(shown.find("audio.output_device"));
  EXPECT_FALSE(shown.find("audio.input_device"));  // one microphone: no choice
  EXPECT_TRUE(shown.find("audio.volume"));
  EXPECT_TRUE(shown.find("audio.mute"));
  EXPECT_TRUE(shown.find("audio.balance"));
  EXPECT_TRUE(shown.find("audio.mono"));
  EXPECT_TRUE(shown.find("settings.audio.advanced"));
  EXPECT_FALSE(shown.find("settings.audio.test.left"));
  // The profile dropdown shows device 30's active profile.
  EXPECT_EQ(shown.placeholder("audio.profile.30"), "Analog Stereo Output");
  EXPECT_FALSE(shown.find("audio.profile.31"));  // one available profile
  // The active profile's codec is shown as text.
  EXPECT_TRUE(shown.shows("AAC codec"));
  EXPECT_TRUE(shown.find("audio.stream.70.sink.dd"));
  EXPECT_TRUE(shown.find("audio.stream.71.volume.sl"));
  EXPECT_TRUE(shown.find("audio.stream.72.muted.tg"));
  // Stream 70's route shows the description of the output it is routed to.
  EXPECT_EQ(shown.placeholder("audio.stream.70.sink.dd"), "Wireless Headphones");
  EXPECT_TRUE(shown.shows("Night Drive"));
  EXPECT_TRUE(shown.shows("Microphone test records no audio"));
}

TEST(AudioPaneView, HidesWhatTheDevicesCannotDo) {
  // One mono output with an unknown active profile and no streams.
  Shown shown([](FakeAudio& audio) {
    audio.graph.sinks.pop_back();
    audio.graph.sinks[0].channels = 1;
    audio.graph.devices[0].active_profile = 9;
    audio.graph.playback_streams.clear();
    audio.graph.recording_streams.clear();
  });
  // With one output there is no device choice, and a mono output offers no balance, mono or
  // speaker test.
  EXPECT_FALSE(shown.find("audio.output_device"));
  EXPECT_FALSE(shown.find("audio.balance"));
  EXPECT_FALSE(shown.find("audio.mono"));
  EXPECT_FALSE(shown.find("settings.audio.advanced"));
  // An active profile the device does not list leaves the dropdown on its prompt.
  EXPECT_EQ(shown.placeholder("audio.profile.30"), "Choose a profile");
  EXPECT_TRUE(shown.shows("No applications are playing audio."));
  EXPECT_TRUE(shown.shows("No applications are recording."));
  const auto texts = texts_of(*shown.mounted.pane);
  const auto output = std::find(texts.begin(), texts.end(), "Output");
  ASSERT_NE(output, texts.end());
  // Nothing is shown between the "Output" heading and the volume control.
  EXPECT_EQ(*std::next(output), "Volume");
}

TEST(AudioPaneView, FollowsTheTestsAndTheMeter) {
  Shown shown;
  shown.mounted.hand(AudioOperation::ToggleDiagnostics{});
  // A frame rebuilds the view after the toggle, so the test buttons appear.
  shown.loop.frame();
  EXPECT_TRUE(shown.find("settings.audio.test.left"));
  EXPECT_TRUE(shown.find("settings.audio.test.right"));
  auto* toggle = dynamic_cast<orvo_ui::Button*>(shown.find("settings.audio.advanced"));
  ASSERT_TRUE(toggle);
  EXPECT_EQ(toggle->label(), "Hide speaker test");
  shown.mounted.hand(AudioOperation::ToggleMicrophoneMeter{});
  // 0.456 is shown rounded as 46%.
  shown.mounted.audio->meters.back()->level = 0.456F;
  shown.loop.frame();
  EXPECT_TRUE(shown.shows("Input activity: 46%"));
  auto* stop = dynamic_cast<orvo_ui::Button*>(shown.find("settings.audio.mic_test"));
  ASSERT_TRUE(stop);
  EXPECT_EQ(stop->label(), "Stop test");
}

TEST(AudioPaneView, ControlsChangeTheMachineByMouseAndKeyboard) {
  // Unattached, so the clicks and keys reach the machine through the document keys.
  Shown shown({}, Mount::Unattached);
  auto* mute = shown.find("audio.mute");
  ASSERT_TRUE(mute);
  shown.loop.click(*mute);
  // Frames until the mute change has answered.
  shown.frames();
  EXPECT_EQ(shown.mounted.audio->calls, std::vector<std::string>{"set_mute true"});
  // Tab to the toggle (it rested while its change was made, so the focus may have moved on: at
  // most a whole round of the page), and Space flips it back.
  for (int stop = 0; stop < 40; ++stop) {
    mute = shown.find("audio.mute");
    ASSERT_TRUE(mute);
    if (mute->has_focus()) break;
    // Each Tab moves the focus on; the 40 presses bound the search.
    shown.loop.press(orvo_ui::NamedKey::Tab);
  }
  ASSERT_TRUE(mute->has_focus());
  // Space flips the focused toggle back, so unmute follows mute.
  shown.loop.press(orvo_ui::NamedKey::Space);
  shown.frames();
  EXPECT_EQ(shown.mounted.audio->calls, (std::vector<std::string>{"set_mute true", "set_mute false"}));
  EXPECT_TRUE(shown.mounted.pane->output_muted() == false);
}

}  // namespace
}  // namespace settings::panes::sound::testing
