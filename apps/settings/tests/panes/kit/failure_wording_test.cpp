// The pane kit's wording of platform failures and its missing-service presence.
#include <functional>

#include <gtest/gtest.h>

#include "orvo_log/log.h"
#include "orvo_ui/widgets/button.h"
#include "orvo_ui/widgets/text.h"
#include "orvo_ui/widgets/toggle.h"
#include "panes/document_controls.h"
#include "panes/platform_failure.h"
#include "panes/service_presence.h"

namespace settings::panes {
namespace {

// One row: a text as some platform layer returns it, the kind failure_from_text must give it, and
// the words a page shows.
struct WordingCase {
  std::string_view raw;
  FailureKind kind;
  std::string_view plain;
};

// What the platform's layers answer (the bus layer, the command runner, services, base-system
// programs) and the words a page shows for it.
const WordingCase kWordingCases[] = {
    {"the system bus is not available (No such file or directory)", FailureKind::NoBus,
     "the system message bus is not running"},
    {"the session bus is not available (Connection refused)", FailureKind::NoBus,
     "the session message bus is not running"},
    {"System has not been booted with systemd as init system (PID 1). Can't operate.\n"
     "Failed to connect to bus: Host is down",
     FailureKind::NoBus, "the system message bus is not running"},
    {"the network service is not running", FailureKind::NotRunning, "the network service is not running"},
    {"Could not list Bluetooth devices: the Bluetooth service is not running", FailureKind::NotRunning,
     "the Bluetooth service is not running"},
    {"The name org.bluez was not provided by any .service files", FailureKind::NotRunning,
     "the service is not running"},
    {"Could not read the output volume: Could not connect to PipeWire", FailureKind::NotRunning,
     "the service is not running"},
    {"program \"wpctl\" was not found", FailureKind::NotInstalled, "the program wpctl is not installed"},
    {"Not Authorized", FailureKind::Refused, "permission was refused"},
    {"org.freedesktop.DBus.Error.AccessDenied: Rejected send message", FailureKind::Refused,
     "permission was refused"},
    {"could not write /sys/class/x/y: Permission denied", FailureKind::Refused, "permission was refused"},
    {"the service did not answer in time", FailureKind::TimedOut, "the service did not answer in time"},
    {"\"lpstat\" did not finish within 5000ms and was stopped", FailureKind::TimedOut,
     "the program lpstat did not finish in time"},
    {"no Wi-Fi device", FailureKind::Other, "no Wi-Fi device"},
    {"Host is down", FailureKind::Other, "the other device did not answer"},
    {"br-connection-refused: Connection refused", FailureKind::Other, "the other side refused the connection"},
    {"could not read /etc/machine-info (No such device or address)", FailureKind::Other,
     "could not read /etc/machine-info"},
    {"Error: Connection activation failed: Secrets were required\nbut not provided", FailureKind::Other,
     "the system reported an error; the details are in the log"},
    {"org.bluez.Error.Failed: br-connection-create-socket", FailureKind::Other,
     "the system reported an error; the details are in the log"},
    {"the link stopped: Input/output error happened twice", FailureKind::Other,
     "the system reported an error; the details are in the log"},
    {"", FailureKind::Other, "the system reported an error; the details are in the log"},
};

// Each row is checked for its kind, its words, and that holds_raw_platform_text rejects those
// words, so the wording never trips the raw-text check. Context decides the kind. "Host is down"
// alone is Other ("the other device did not answer"), but inside the two-line systemd text it is
// NoBus. The lpstat timeout drops its "5000ms". An empty text gets the generic log sentence.
TEST(FailureWording, EachPlatformFailureKindBecomesPlainWordsWithoutRawText) {
  for (const auto& c : kWordingCases) {
    SCOPED_TRACE(std::string(c.raw));
    EXPECT_EQ(failure_from_text(c.raw).kind, c.kind);
    const std::string plain = plain_failure(c.raw);
    EXPECT_EQ(plain, c.plain);
    EXPECT_FALSE(holds_raw_platform_text(plain));
  }
}

// CaptureScope collects the log events written while it lives. That lets the test confirm the raw
// text reached the log even though the returned sentence hides it.
TEST(FailureWording, ASentenceNamesWhatFailedAndTheRawTextGoesOnlyToTheLog) {
  orvo_log::CaptureScope log;
  const std::string raw = "System has not been booted with systemd as init system (PID 1). Can't operate.\n"
                          "Failed to connect to bus: Host is down";
  // With a context, the sentence is the context, ": ", then the plain words in lower case.
  EXPECT_EQ(failure_sentence("Could not change Wi-Fi power", raw),
            "Could not change Wi-Fi power: the system message bus is not running");
  // With an empty context, only the plain words remain, capitalised: "permission was refused"
  // becomes "Permission was refused".
  EXPECT_EQ(failure_sentence("", "Not Authorized"), "Permission was refused");
  ASSERT_FALSE(log.events().empty());
  EXPECT_NE(log.events().front().rendered().find("Host is down"), std::string::npos);
}

// The raw examples each carry one marker: a "Failed:" prefix, a line break, a dotted bus name, or
// the systemd boot line. The plain ones pass even with a comma and a full stop.
TEST(FailureWording, RawTextIsRecognised) {
  for (const std::string_view raw : {"Failed: Host is down", "a\nb", "org.freedesktop.NetworkManager failed",
                                     "not booted with systemd as init system (PID 1)"}) {
    EXPECT_TRUE(holds_raw_platform_text(raw)) << raw;
  }
  for (const std::string_view plain : {"The network service is not running, so Wi-Fi cannot be changed here.",
                                       "Connected to Home", "Not supported by this hardware"}) {
    EXPECT_FALSE(holds_raw_platform_text(plain)) << plain;
  }
}

// A presence starts present with an empty sentence. Refused and timed-out failures leave it
// present. A NoBus failure makes it missing, and a later refusal does not undo that. Only a
// successful observe brings it back.
TEST(ServicePresence, OnlyAnAbsentBusServiceOrProgramMakesTheServiceMissing) {
  ServicePresence presence("The network service", "Wi-Fi and wired connections cannot be changed here");
  EXPECT_FALSE(presence.missing());
  EXPECT_EQ(presence.sentence(), "");

  presence.failed("Not Authorized");
  presence.failed("the service did not answer in time");
  EXPECT_FALSE(presence.missing()) << "a refused or slow request says nothing about presence";

  presence.failed("the system bus is not available (No such file or directory)");
  ASSERT_TRUE(presence.missing());
  EXPECT_EQ(presence.sentence(),
            "The network service is not running, so Wi-Fi and wired connections cannot be changed here.");
  presence.failed("Not Authorized");
  EXPECT_TRUE(presence.missing()) << "a later refusal keeps it missing";

  presence.observe(std::expected<int, std::string>(1));
  EXPECT_FALSE(presence.missing()) << "an answer brings it back";

  // failed_call gives "context: words" for an ordinary failure. For a not-running failure it
  // returns the presence sentence instead and drops the context.
  EXPECT_EQ(presence.failed_call("Could not change Wi-Fi power", "Not Authorized"),
            "Could not change Wi-Fi power: permission was refused");
  EXPECT_EQ(presence.failed_call("Could not change Wi-Fi power", "the network service is not running"),
            "The network service is not running, so Wi-Fi and wired connections cannot be changed here.");
  presence.answered();

  // The failing program is lpstat, but the sentence still names the presence's own service and
  // switches to the "not installed" wording.
  presence.observe(std::expected<int, std::string>(std::unexpected("program \"lpstat\" was not found")));
  EXPECT_EQ(presence.sentence(),
            "The network service is not installed, so Wi-Fi and wired connections cannot be changed here.");
}

// service_missing_card must put the presence sentence in a Text widget carrying kServiceMissingId
// somewhere in its tree.
TEST(ServicePresence, TheMissingCardCarriesTheSentenceUnderItsId) {
  ServicePresence presence("The Bluetooth service", "Bluetooth devices cannot be found or connected here");
  presence.failed("the Bluetooth service is not running");
  auto card = service_missing_card(presence);
  // Held in a std::function because the lambda calls itself. It searches depth-first through
  // children_mut and returns the first widget with the id.
  std::function<orvo_ui::Widget*(orvo_ui::Widget&)> find = [&](orvo_ui::Widget& widget) -> orvo_ui::Widget* {
    if (widget.widget_id() == kServiceMissingId) return &widget;
    for (auto* child : widget.children_mut()) {
      if (auto* found = find(*child)) return found;
    }
    return nullptr;
  };
  auto* caption = dynamic_cast<orvo_ui::Text*>(find(*card));
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->text(),
            "The Bluetooth service is not running, so Bluetooth devices cannot be found or connected here.");
}

// Controls made after set_live(false, keep) are disabled unless their id is in keep. After
// set_live(true), new controls are enabled again.
TEST(ControlsWithoutTheirService, ControlsBuiltWhileNotLiveAreDisabledExceptTheKeptOnes) {
  DocumentControls controls;
  controls.set_live(false, {"refresh"});
  EXPECT_FALSE(controls.toggle("wifi").is_enabled());
  EXPECT_FALSE(controls.slider("volume").is_enabled());
  EXPECT_FALSE(controls.press_button("scan", "Scan", "scan").is_enabled());
  EXPECT_TRUE(controls.press_button("refresh", "Refresh", "refresh").is_enabled());

  controls.set_live(true);
  EXPECT_TRUE(controls.toggle("wifi").is_enabled());
}

}  // namespace
}  // namespace settings::panes
