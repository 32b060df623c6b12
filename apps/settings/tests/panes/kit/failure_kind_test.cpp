// Failures that carry their kind from where they happened: their words on a page and what they say
// about a service's presence.
#include <gtest/gtest.h>

#include "panes/platform_failure.h"
#include "panes/service_presence.h"

namespace settings::panes {
namespace {

// Each row's raw text contradicts its kind, so a match proves the words come from the kind and
// subject. An empty subject falls back to "the service", for example NotRunning gives "the service
// is not running". A TimedOut failure whose subject is a program says "did not finish in time"
// rather than "did not answer in time". The two Other rows show the text matters for Other only:
// plain words pass through, while the bus error text becomes the generic log sentence.
TEST(FailureKindWording, EachKindIsSaidFromItsKindNotFromItsText) {
  struct Case {
    Failure failure;
    std::string_view plain;
  };
  // The raw texts deliberately say something else: only the kind and the subject count.
  const Case cases[] = {
      {{FailureKind::NoBus, "Permission denied", "the session message bus"}, "the session message bus is not running"},
      {{FailureKind::NotRunning, "org.bluez: ServiceUnknown", "the Bluetooth service"},
       "the Bluetooth service is not running"},
      {{FailureKind::NotRunning, "timed out", ""}, "the service is not running"},
      {{FailureKind::NotInstalled, "No such file or directory", "the program wpctl"},
       "the program wpctl is not installed"},
      {{FailureKind::Refused, "the bus is not available", ""}, "permission was refused"},
      {{FailureKind::TimedOut, "org.freedesktop.DBus.Error.NoReply: x", ""}, "the service did not answer in time"},
      {{FailureKind::Stopped, "did not answer in time", "the time service"}, "the time service stopped before it answered"},
      {{FailureKind::TimedOut, "\"pw-dump\" did not finish", "the program pw-dump"},
       "the program pw-dump did not finish in time"},
      {{FailureKind::Other, "the service is not running", ""}, "the service is not running"},
      {{FailureKind::Other, "org.bluez.Error.Failed: br-connection-create-socket", ""},
       "the system reported an error; the details are in the log"},
  };
  for (const auto& c : cases) {
    // Labels any failing row with its raw text, since the rows share one loop.
    SCOPED_TRACE(c.failure.text);
    EXPECT_EQ(plain_failure(c.failure), c.plain);
  }
}

TEST(FailureKindWording, PresenceFollowsTheKindAndTheNameWatch) {
  ServicePresence presence("The Bluetooth service", "Bluetooth devices cannot be found or connected here");
  // failed returns whether the failure counted as absence. For these three kinds it returns false,
  // whatever the words say.
  for (const auto kind : {FailureKind::Refused, FailureKind::TimedOut, FailureKind::Other}) {
    // Even words that read like a missing service say nothing when the kind does not.
    EXPECT_FALSE(presence.failed(Failure{kind, "the Bluetooth service is not running", ""}));
  }
  EXPECT_FALSE(presence.missing());

  // The NoBus failure's own subject is dropped. The sentence uses the presence's name, says "is
  // not running", adds the consequence, and marks the service missing.
  EXPECT_EQ(presence.failed_call("Could not pair Mouse", Failure{FailureKind::NoBus, "x", "the system message bus"}),
            "The Bluetooth service is not running, so Bluetooth devices cannot be found or connected here.");
  EXPECT_TRUE(presence.missing());
  // appeared and vanished flip the missing state directly, without any failure.
  presence.appeared();
  EXPECT_FALSE(presence.missing());
  presence.vanished();
  EXPECT_EQ(presence.sentence(),
            "The Bluetooth service is not running, so Bluetooth devices cannot be found or connected here.");
  // Any successful result clears the missing state. An error of kind NotInstalled sets it again
  // with "is not installed" wording, still under the presence's own name.
  presence.observe(std::expected<int, Failure>(1));
  EXPECT_FALSE(presence.missing());
  presence.observe(std::expected<int, Failure>(std::unexpected(Failure{FailureKind::NotInstalled, "", "the program x"})));
  EXPECT_EQ(presence.sentence(),
            "The Bluetooth service is not installed, so Bluetooth devices cannot be found or connected here.");
}

}  // namespace
}  // namespace settings::panes
