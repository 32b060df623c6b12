/*
 * Tests for the action host driven by a real frame loop. Invocations queued by a control, or
 * submitted from outside with a report callback, are resolved against the root's published
 * resources and started on the next frame. Each in-flight operation is then polled once per frame
 * until it completes or is cancelled. Resolution errors are refused before the root sees anything.
 * Setting actions skip the widget tree and are decoded through a registry namespace and applied to
 * a document.
 */
#include <gtest/gtest.h>

#include "frame_loop.h"
#include "offscreen_backend.h"
#include "orvo_actions/action_constructors.h"
#include "orvo_doc/document.h"
#include "orvo_log/log.h"
#include "orvo_ui/action_host.h"
#include "test_widget.h"

namespace orvo_ui {
namespace {

using orvo_actions::ActionParam;
using orvo_actions::ControlInvocation;
using orvo_actions::EncodedAction;

orvo_actions::Resource sound_resource() {
  // Both encoders echo the parsed arguments back as JSON text. The tests can therefore compare the
  // payload that reaches the root with the invocation's argument string.
  auto echo = [](const orvo_actions::ActionArgs& args) {
    return EncodedAction{"settings.audio-operation", args.to_json_text()};
  };
  return orvo_actions::Resource::make("settings.section:sound", "settings.section", "Sound")
      .with_action(orvo_actions::typed_operation_spec("muted", "Set output mute", "On or off on this device",
                                                      orvo_actions::OperationClass::Effect, "settings.audio-operation",
                                                      {ActionParam::boolean("value", "Enabled")}, echo))
      .with_action(orvo_actions::typed_setting_spec(
          "mono", "Set mono output", "On or off", {ActionParam::boolean("value", "Whether this setting is on")},
          [](const orvo_actions::ActionArgs& args) {
            return EncodedAction{"settings.action", args.to_json_text()};
          }));
}

// A root that publishes the sound resource under "settings.root", answers every operation InFlight
// and completes one after `polls_to_complete` polls, or at once when asked to cancel.
class HostRoot : public testing::TestWidget {
 public:
  std::vector<orvo_actions::Resource> resources() override {
    return {orvo_actions::Resource::make("settings.root", "settings.root", "Settings").with_child(sound_resource())};
  }
  // Records every start, but only the latest id is kept as running, so one operation at a time is
  // tracked.
  StartAnswer start_resource_operation_with_document(const RequestId& id, OperationClass cls, std::string_view kind,
                                                     std::string_view payload, orvo_doc::Document*) override {
    started.push_back({cls, std::string(kind), std::string(payload)});
    running = id;
    return start::InFlight{};
  }
  std::optional<OperationCompletion> poll_operation_results(const RequestId& id, bool cancel) override {
    // Polls for any other id, or when nothing runs, report nothing and do not count.
    if (!running || id != *running) return std::nullopt;
    ++polls;
    if (cancel) {
      cancel_seen = true;
      // With `answer_cancel` off, the root sees the cancel but never reports an end, modelling a
      // root that ignores cancellation.
      if (!answer_cancel) return std::nullopt;
      running.reset();
      return completion::Cancelled{"stopped"};
    }
    // With the default of 3, the first two polls report nothing and the third succeeds.
    if (polls < polls_to_complete) return std::nullopt;
    running.reset();
    return completion::Succeeded{"Output muted."};
  }

  std::vector<ResolvedOperation> started;
  std::optional<RequestId> running;
  int polls = 0;
  int polls_to_complete = 3;
  bool answer_cancel = true;
  bool cancel_seen = false;
};

struct LoopFixture : ::testing::Test {
  OffscreenBackend backend{200, 100};
  HostRoot root;
  // Setting this child's `pending` queues an invocation that the next frame picks up.
  testing::TestWidget& control = root.add(testing::make("control"));
  // The host in this fixture takes outside requests, since `accepts_external_actions` is set here.
  App app = [] {
    App accepting;
    accepting.accepts_external_actions = true;
    return accepting;
  }();
  FrameLoop loop{backend, root, app, TextRenderer::Metrics::Fixed};

  void frame() { loop.frame(backend.take_events()); }
};

TEST_F(LoopFixture, AQueuedInvocationStartsOnceAndIsPolledEveryFrameUntilItCompletes) {
  control.pending = ControlInvocation{"settings.section:sound", "muted", R"({"value":true})"};
  // The starting frame also polls once, which is why the count is already 1.
  frame();
  ASSERT_EQ(root.started.size(), 1u);
  EXPECT_EQ(root.started[0],
            (ResolvedOperation{OperationClass::Effect, "settings.audio-operation", R"({"value":true})"}));
  EXPECT_EQ(root.polls, 1);
  EXPECT_EQ(loop.host().in_flight_count(), 1u);

  frame();
  EXPECT_EQ(root.polls, 2);
  frame();
  EXPECT_EQ(root.polls, 3);
  // The third frame brings the third poll, which succeeds, so nothing remains in flight.
  EXPECT_EQ(loop.host().in_flight_count(), 0u);
  auto done = loop.host().take_completions();
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].second, OperationCompletion{completion::Succeeded{"Output muted."}});

  frame();
  EXPECT_EQ(root.polls, 3) << "a completed operation is not polled again";
  EXPECT_EQ(root.started.size(), 1u);
}

TEST_F(LoopFixture, ACancelEndsTheOperation) {
  for (bool root_answers : {true, false}) {
    SCOPED_TRACE(root_answers);
    root.answer_cancel = root_answers;
    root.polls = 0;
    // Set high so the operation can end only through the cancel.
    root.polls_to_complete = 100;
    RequestId id{};
    ASSERT_TRUE(std::holds_alternative<start::InFlight>(
        loop.host().request(root, {"settings.section:sound", "muted"}, R"({"value":false})", &id)));
    frame();
    EXPECT_TRUE(loop.host().is_in_flight(id));
    loop.host().cancel(id);
    frame();
    EXPECT_TRUE(root.cancel_seen);
    // Whether or not the root answers the cancel, the host ends the operation itself and reports
    // it as cancelled.
    EXPECT_FALSE(loop.host().is_in_flight(id));
    auto done = loop.host().take_completions();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].first, id);
    EXPECT_TRUE(std::holds_alternative<completion::Cancelled>(done[0].second));
  }
}

TEST_F(LoopFixture, InvocationsThatDoNotResolveAreRefusedBeforeAnythingStarts) {
  // The cases are a missing argument, a wrongly typed one, an action name in the wrong case
  // (matching is case-sensitive) and an unknown resource.
  const std::pair<ControlInvocation, std::string> cases[] = {
      {{"settings.section:sound", "muted", "{}"}, "missing required argument `value`"},
      {{"settings.section:sound", "muted", R"({"value":"off"})"},
       R"(argument `value` must be true or false; got "off")"},
      {{"settings.section:sound", "Muted", R"({"value":true})"}, "resource settings.section:sound has no action Muted"},
      {{"settings.section:radio", "muted", R"({"value":true})"}, "no resource settings.section:radio"},
  };
  for (const auto& [invocation, error] : cases) {
    SCOPED_TRACE(error);
    orvo_log::CaptureScope capture;
    control.pending = invocation;
    frame();
    EXPECT_TRUE(root.started.empty());
    auto events = capture.events();
    // Each failure is logged exactly once, and the last captured event names the specific error.
    ASSERT_EQ(capture.count("action dispatch failed"), 1u);
    EXPECT_NE(events.back().rendered().find(error), std::string::npos) << events.back().rendered();
  }
}

TEST_F(LoopFixture, OutsideRequestsAreRefusedUnlessTheApplicationTakesThem) {
  // With outside requests off, a submission is still answered, but as a rejection delivered on the
  // next frame.
  loop.host().set_accepts_outside_requests(false);
  std::vector<RequestReport> reports;
  loop.host().submit({{"settings.section:sound", "muted"}, R"({"value":true})",
                      [&](const RequestReport& report) { reports.push_back(report); }});
  frame();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(std::get<RequestStarted>(reports[0]).answer,
            StartAnswer{start::Rejected{"this application takes no action requests from outside"}});
  EXPECT_TRUE(root.started.empty());
}

TEST_F(LoopFixture, OutsideRequestsAreStartedOnTheNextFrameAndToldHowTheyEnd) {
  root.polls_to_complete = 2;
  std::vector<RequestReport> reports;
  loop.host().submit({{"settings.section:sound", "muted"}, R"({"value":true})",
                      [&](const RequestReport& report) { reports.push_back(report); }});
  loop.host().submit({{"settings.section:sound", "muted"}, "{}",
                      [&](const RequestReport& report) { reports.push_back(report); }});
  // `submit` only queues; the root is reached on a frame.
  EXPECT_TRUE(root.started.empty()) << "nothing starts off the interface thread";
  frame();
  frame();
  // Frame one reports the first start as in flight and rejects the second for its empty arguments.
  // Frame two makes the second poll, so the first finishes under the same id.
  ASSERT_EQ(reports.size(), 3u);
  const auto& first = std::get<RequestStarted>(reports[0]);
  EXPECT_TRUE(std::holds_alternative<start::InFlight>(first.answer));
  EXPECT_EQ(std::get<RequestStarted>(reports[1]).answer,
            StartAnswer{start::Rejected{"missing required argument `value`"}});
  const auto& finished = std::get<RequestFinished>(reports[2]);
  EXPECT_EQ(finished.id, first.id);
  EXPECT_EQ(finished.completion, OperationCompletion{completion::Succeeded{"Output muted."}});
  EXPECT_EQ(root.started.size(), 1u);
}

class RecordingAction : public orvo_actions::TypedAction {
 public:
  explicit RecordingAction(std::string payload) : payload_(std::move(payload)) {}
  std::string debug() const override { return payload_; }
  std::expected<void, orvo_actions::ActionError> apply_to_document(orvo_doc::Document& document) const override {
    // Writes the raw payload under "mono" at the document root so the test can see exactly what
    // was decoded and applied.
    if (!document.put(orvo_doc::kRoot, "mono", orvo_doc::ScalarValue::str(payload_))) {
      return std::unexpected(orvo_actions::ActionError::document("put failed"));
    }
    return {};
  }

 private:
  std::string payload_;
};

class RecordingHandler : public orvo_actions::NamespaceHandler {
 public:
  std::expected<std::unique_ptr<orvo_actions::TypedAction>, orvo_actions::ActionError> decode(
      std::string_view payload) const override {
    // Every payload decodes, so a rejection can come only from the host's own checks.
    return std::make_unique<RecordingAction>(std::string(payload));
  }
};

TEST_F(LoopFixture, SettingActionsRunOnTheDocumentThroughTheirNamespace) {
  const orvo_actions::ActionAddress mono{"settings.section:sound", "mono"};
  orvo_actions::ActionRegistry empty;
  // With a registry lacking the namespace and no document, a setting action is refused outright.
  loop.host().set_setting_target(&empty, nullptr);
  EXPECT_EQ(loop.host().request(root, mono, R"({"value":true})"),
            StartAnswer{start::Rejected{"setting actions cannot be carried out here"}});

  orvo_doc::Document document;
  app.action_registry_mut().register_namespace("settings.action", std::make_unique<RecordingHandler>());
  loop.host().set_setting_target(&app.action_registry(), &document);
  // A setting action is applied synchronously, so the request answers Completed rather than
  // InFlight, and the document holds the argument text.
  EXPECT_EQ(loop.host().request(root, mono, R"({"value":true})"), StartAnswer{start::Completed{}});
  auto applied = document.get(orvo_doc::kRoot, "mono");
  ASSERT_TRUE(applied && *applied);
  EXPECT_EQ(**applied, orvo_doc::Value{orvo_doc::ScalarValue::str(R"({"value":true})")});
  EXPECT_TRUE(root.started.empty()) << "a setting action is not an operation of the widget tree";
}

}  // namespace
}  // namespace orvo_ui
