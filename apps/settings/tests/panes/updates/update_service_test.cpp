/*
 * Runs the update service backend, the reboot backend and the summary and protection builders
 * against stub programs rooted in the fixture's PaneHome. The fixture's commands wrapper records
 * each program line with its time limit and then runs it for real through run_command. Tests can
 * therefore compare what the backend asked for with what the stubs received. Policy files written
 * per case exercise the parser. Failing, silent, slow or absent programs exercise the error texts
 * and failure kinds. Free-standing tests call protection_summary and journal_lines directly.
 */
#include <functional>
#include <memory>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "harness/pane_home.h"
#include "harness/stub_programs.h"
#include "panes/updates/update_policy.h"
#include "panes/updates/update_service.h"

namespace {

using namespace std::chrono_literals;
using settings::panes::testing::PaneHome;
using settings::panes::testing::StubPrograms;
namespace updates = settings::panes::updates;
using updates::AutomaticUpdateState;

// One recorded command; the defaulted equality compares the limit as well as the line, so a wrong
// time limit fails a case just as a wrong argument does.
struct Call {
  std::string line;  // program and arguments joined by blanks
  std::chrono::seconds limit;
  bool operator==(const Call&) const = default;
};

// Lets gtest show a mismatched Call as its line and limit, e.g. "systemctl reboot (30 s)"; it is
// found by argument-dependent lookup because it shares Call's namespace.
void PrintTo(const Call& call, std::ostream* out) { *out << call.line << " (" << call.limit.count() << " s)"; }

class UpdateService : public ::testing::Test {
 public:
  // The three programs the backend reads get an empty answer up front, so a case that sets no
  // answer of its own still finds them installed; fwupdmgr is answered by its own test.
  UpdateService() : stubs_(home_.root()) {
    for (const char* program : {"systemctl", "bootc", "journalctl"}) stubs_.answer(program, "");
  }

  // Commands that run for real (against the stubs) and are recorded with their limits.
  updates::ServiceCommands commands(updates::CommandLimits limits = {}) {
    // The lambda captures the shared pointer by value, so every ServiceCommands made here, even
    // inside a temporary backend, appends to the fixture's one vector.
    return {limits, [calls = calls_](std::string_view program, std::span<const std::string> arguments,
                                     std::chrono::seconds limit) {
              std::string line(program);
              for (const auto& argument : arguments) line += " " + argument;
              // Recording comes before the run, so a command that fails or times out is still
              // listed with the limit it was given.
              calls->push_back({line, limit});
              return updates::run_command(program, arguments, limit);
            }};
  }
  // Each call builds a new backend over fresh commands, with the default limits unless a test
  // passes shorter ones.
  updates::UpdateServiceBackend backend(updates::CommandLimits limits = {}) {
    return updates::UpdateServiceBackend(commands(limits));
  }

  PaneHome home_;
  StubPrograms stubs_;
  std::shared_ptr<std::vector<Call>> calls_ = std::make_shared<std::vector<Call>>();
};

// Each action must issue exactly the listed lines with these limits: 10 s for reads, 30 s for
// configuration changes and reboot, 300 s for rollback and 1800 s for the update service.
TEST_F(UpdateService, EveryCommandLineWithItsTimeLimit) {
  struct Case {
    const char* name;
    std::function<void(UpdateService&)> act;
    std::vector<Call> calls;
  };
  const std::vector<Case> cases = {
      {"automatic_updates_enabled", [](UpdateService& t) { t.backend().automatic_updates_enabled(); },
       {{"systemctl is-enabled bootc-fetch-apply-updates.timer", 10s}}},
      {"enable", [](UpdateService& t) { (void)t.backend().set_automatic_updates(true); },
       {{"systemctl enable --now bootc-fetch-apply-updates.timer", 30s}}},
      {"disable", [](UpdateService& t) { (void)t.backend().set_automatic_updates(false); },
       {{"systemctl disable --now bootc-fetch-apply-updates.timer", 30s}}},
      {"rollback_image", [](UpdateService& t) { t.backend().rollback_image(); },
       {{"bootc status --format json", 10s}}},
      {"start_rollback", [](UpdateService& t) { (void)t.backend().start_rollback(); },
       {{"systemctl start --wait orvo-deployment-rollback.service", 300s}}},
      {"set_schedule", [](UpdateService& t) { (void)t.backend().set_schedule("Weekly"); },
       {{"systemctl start --wait orvo-update-policy@schedule-weekly.service", 30s}}},
      {"set_schedule system", [](UpdateService& t) { (void)t.backend().set_schedule("System schedule"); },
       {{"systemctl start --wait orvo-update-policy@schedule-system.service", 30s}}},
      {"metered allow", [](UpdateService& t) { (void)t.backend().set_metered_downloads(true); },
       {{"systemctl start --wait orvo-update-policy@metered-allow.service", 30s}}},
      {"metered avoid", [](UpdateService& t) { (void)t.backend().set_metered_downloads(false); },
       {{"systemctl start --wait orvo-update-policy@metered-avoid.service", 30s}}},
      {"start_update_service", [](UpdateService& t) { (void)t.backend().start_update_service(); },
       {{"systemctl start --wait orvo-deployment-update.service", 1800s}}},
      {"reboot", [](UpdateService& t) { (void)updates::RebootBackend(t.commands()).reboot(); },
       {{"systemctl reboot", 30s}}},
      {"summary", [](UpdateService& t) { updates::make_system_image_summary(t.commands())(); },
       {{"bootc status --format json", 10s}}},
      {"protection", [](UpdateService& t) { updates::make_rollback_protection(t.commands())(std::nullopt); },
       {{"bootc status --format json", 10s},
        {"journalctl -u bootc-fetch-apply-updates.service -n 6 --output=short-iso --no-pager", 10s},
        {"systemctl is-enabled orvo-rollback-confirm.timer", 10s}}},
      {"schedule and metered read only the file",
       [](UpdateService& t) {
         // Schedule and metered state come from the policy file alone, so both the expected call
         // list and the stub log stay empty.
         t.backend().schedule_label();
         t.backend().metered_downloads_allowed();
       },
       {}},
  };
  for (const auto& c : cases) {
    // Both records are cleared per case so each comparison sees only that case's commands.
    calls_->clear();
    stubs_.clear_log();
    c.act(*this);
    EXPECT_EQ(*calls_, c.calls) << c.name;
    std::vector<std::string> lines;
    for (const auto& call : c.calls) lines.push_back(call.line);
    EXPECT_EQ(stubs_.log(), lines) << c.name;  // what the programs themselves received
  }
}

// The policy file is key=value lines in which the last value of a key wins; schedule takes only
// exact lowercase known values, metered only allow or avoid, and anything else falls back to the
// defaults.
TEST_F(UpdateService, PolicyFileGivesTheScheduleAndMeteredState) {
  struct Case {
    std::optional<std::string> file;
    const char* schedule;
    bool metered;
  };
  // E.g. "metered = allow\r\n" still reads as allow, so spaces around the equals sign and a
  // carriage return do not matter, while "schedule=Daily" falls back because the value must match
  // exactly.
  const Case cases[] = {
      {std::nullopt, "System schedule", false},
      {"schedule = weekly\nschedule=daily\n", "Daily", false},
      {"schedule=weekly", "Weekly", false},  // a last line without a line feed counts
      {"schedule=Daily\n", "System schedule", false},
      {"metered\nschedule=monthly\n", "System schedule", false},
      {"metered = allow\r\n", "System schedule", true},
      {"metered=allow\nmetered=avoid\n", "System schedule", false},
      {"metered=allow=yes\n", "System schedule", false},  // split at the first "="
      {"schedule=daily\n\xFF\n", "System schedule", false},  // not UTF-8: unreadable
  };
  for (const auto& c : cases) {
    const auto path = home_.root() / "var/lib/orvo/update-policy";
    // Removing first makes the missing-file case real even after earlier cases wrote the file;
    // removing an absent path just returns false.
    std::filesystem::remove(path);
    if (c.file) home_.write("var/lib/orvo/update-policy", *c.file);
    EXPECT_EQ(backend().schedule_label(), c.schedule) << c.file.value_or("(missing)");
    EXPECT_EQ(backend().metered_downloads_allowed(), c.metered) << c.file.value_or("(missing)");
  }
  // A line that starts with "=" is kept under an empty key with the rest as its value, not
  // skipped.
  EXPECT_EQ(updates::parse_update_policy("=empty key\n")[""], "empty key");
}

// Unknown policy actions and schedule labels other than the exact ones are refused with fixed
// texts before any program runs, as the empty stub log afterwards shows.
TEST_F(UpdateService, UnknownPolicyActionAndScheduleRunNothing) {
  auto action = backend().apply_policy_action("schedule-monthly");
  ASSERT_FALSE(action.has_value());
  EXPECT_EQ(action.error(), "invalid update policy action");
  for (const char* label : {"Monthly", "daily", ""}) {
    auto schedule = backend().set_schedule(label);
    ASSERT_FALSE(schedule.has_value());
    EXPECT_EQ(schedule.error(), "unknown update schedule");
  }
  EXPECT_TRUE(stubs_.log().empty());
  // A known action still succeeds, so the refusals above come from the names and not from a broken
  // stub.
  EXPECT_TRUE(backend().apply_policy_action("metered-avoid").has_value());
}

// When systemctl fails with blank standard error, each operation reports its own fallback
// sentence; reboot's is empty.
TEST_F(UpdateService, SilentFailuresHaveTheirOwnTexts) {
  // Exit status 1 with standard error of only a blank and a line feed, which is nothing once
  // trimmed.
  stubs_.answer("systemctl", "", 1, " \n");
  struct Case {
    const char* name;
    std::function<std::expected<void, orvo_runtime::Failure>(UpdateService&)> act;
    const char* text;
  };
  const std::vector<Case> cases = {
      {"policy", [](UpdateService& t) { return t.backend().set_schedule("Daily"); },
       "orvo-update-policy@schedule-daily.service failed"},
      {"update", [](UpdateService& t) { return t.backend().start_update_service(); },
       "update service failed; see its system journal"},
      {"rollback", [](UpdateService& t) { return t.backend().start_rollback(); },
       "orvo-deployment-rollback.service failed; see journalctl -u orvo-deployment-rollback.service"},
      {"enable", [](UpdateService& t) { return t.backend().set_automatic_updates(true); },
       "systemctl enable bootc-fetch-apply-updates.timer failed"},
      {"disable", [](UpdateService& t) { return t.backend().set_automatic_updates(false); },
       "systemctl disable bootc-fetch-apply-updates.timer failed"},
      {"reboot", [](UpdateService& t) { return updates::RebootBackend(t.commands()).reboot(); }, ""},
  };
  for (const auto& c : cases) {
    auto result = c.act(*this);
    ASSERT_FALSE(result.has_value()) << c.name;
    EXPECT_EQ(result.error(), c.text) << c.name;
  }
  stubs_.answer("systemctl", "", 0, "Warning: something\n");
  EXPECT_TRUE(backend().start_update_service().has_value());  // exit status zero is success
}

// Control characters such as escape and bell are removed, the text is cut to 512 characters and
// then trimmed at both ends, so the escape sequence's leftover text survives.
TEST_F(UpdateService, StandardErrorIsCleanedAndCut) {
  std::string stderr_text = "\n\x1b[1m";
  // A bell follows every fiftieth accent, twelve in all; they are removed before the cut, so they
  // never count toward the 512.
  for (int i = 0; i < 600; ++i) stderr_text += (i % 50 == 0) ? "\xC3\xA9\x07" : "\xC3\xA9";
  stubs_.answer("systemctl", "", 1, stderr_text);
  auto result = backend().start_update_service();
  ASSERT_FALSE(result.has_value());
  // 512 characters are "\n[1m" and 508 accents; the line feed is then trimmed. The escape
  // character goes, the rest of its sequence is text.
  std::string expected = "[1m";
  for (int i = 0; i < 508; ++i) expected += "\xC3\xA9";
  EXPECT_EQ(result.error(), expected);

  // The tab and the inner line feed survive; only the trailing carriage return and line feed go.
  stubs_.answer("systemctl", "", 1, "Job failed.\n\tSee 'systemctl status'.\r\n");
  EXPECT_EQ(updates::RebootBackend(commands()).reboot().error(), "Job failed.\n\tSee 'systemctl status'.");
}

// The state comes from the word systemctl prints, blanks around it ignored: enabled and
// enabled-runtime mean On, disabled means Off, and any other word or no output means Unreported,
// whatever the exit status.
TEST_F(UpdateService, IsEnabledReadsWordsNotTheExitStatus) {
  struct Case {
    const char* output;
    int status;
    AutomaticUpdateState state;
  };
  const Case cases[] = {
      {"enabled\n", 0, AutomaticUpdateState::On},
      {"enabled-runtime\n", 0, AutomaticUpdateState::On},
      {"disabled\n", 1, AutomaticUpdateState::Off},
      {"static\n", 0, AutomaticUpdateState::Unreported},
      {"masked\n", 1, AutomaticUpdateState::Unreported},
      {"  enabled  ", 3, AutomaticUpdateState::On},
      {"", 1, AutomaticUpdateState::Unreported},
  };
  for (const auto& c : cases) {
    stubs_.answer("systemctl", c.output, c.status);
    EXPECT_EQ(backend().automatic_updates_enabled(), c.state) << c.output;
  }
  // With systemctl gone, reading degrades to Unreported, while an action fails as NotInstalled and
  // names the program.
  stubs_.remove("systemctl");
  EXPECT_EQ(backend().automatic_updates_enabled(), AutomaticUpdateState::Unreported);
  auto missing = backend().start_update_service();
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), orvo_runtime::Failure(orvo_runtime::FailureKind::NotInstalled,
                                                  "program \"systemctl\" was not found", "the program systemctl"));
}

// A stub that sleeps 30 s under a 1 s limit must be stopped and fail as TimedOut; the 20 s bound
// shows the wait was cut short rather than served out.
TEST_F(UpdateService, ACommandPastItsLimitFailsAsTimedOut) {
  stubs_.answer("systemctl", "", 0, "", /*sleep_seconds=*/30);
  updates::CommandLimits short_limits{1s, 1s, 1s, 1s};
  const auto started = std::chrono::steady_clock::now();
  auto result = backend(short_limits).start_update_service();
  EXPECT_LT(std::chrono::steady_clock::now() - started, 20s);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind, orvo_runtime::FailureKind::TimedOut) << result.error();
  EXPECT_EQ(result.error().subject, "the program systemctl");
  // The recorded call shows the update service ran under the shortened limit instead of its usual
  // 1800 s.
  EXPECT_EQ(calls_->back().limit, 1s);
}

// The pretty name comes from etc/os-release, with a built-in fallback. The staged image comes from
// bootc's JSON only when bootc exits zero and its output parses.
TEST_F(UpdateService, SummaryReadsOsReleaseAndTheStagedImage) {
  stubs_.answer("bootc", R"({"status": {"staged": {"image": {"image": {"image": "quay.io/orvo/os:43"}}}}})");
  auto summary = updates::make_system_image_summary(commands())();
  EXPECT_EQ(summary.pretty_name, "Orvo (Fedora bootc)");  // no os-release
  EXPECT_EQ(summary.staged, "quay.io/orvo/os:43");

  // Of the two PRETTY_NAME lines, the later, non-empty one is shown.
  home_.write("etc/os-release", "PRETTY_NAME=\"\"\nPRETTY_NAME=\"Orvo 43 (Workstation)\"\n");
  stubs_.answer("bootc", R"({"status": {"staged": {"version": "43.1"}}})", 1);  // exit status 1: ignored
  summary = updates::make_system_image_summary(commands())();
  EXPECT_EQ(summary.pretty_name, "Orvo 43 (Workstation)");
  EXPECT_EQ(summary.staged, std::nullopt);

  // Truncated JSON and a missing bootc both leave staged empty instead of failing the summary.
  stubs_.answer("bootc", "{\"status\": ");  // not JSON
  EXPECT_EQ(updates::make_system_image_summary(commands())().staged, std::nullopt);
  stubs_.remove("bootc");
  EXPECT_EQ(updates::make_system_image_summary(commands())().staged, std::nullopt);
}

// rollback_image reads the rollback entry's image, and the protection report gathers the
// documentation label, the cleaned journal and the summary sentence from the three programs.
TEST_F(UpdateService, RollbackImageAndProtectionReport) {
  stubs_.answer("bootc", R"({"status": {"rollback": {"image": {"image": {"image": "quay.io/orvo/os:42"}}}},
                             "labels": {"org.opencontainers.image.documentation": "https://orvo.example/notes"}})");
  stubs_.answer("journalctl",
                "2026-12-09T03:00:01+0000 host bootc[1]: Fetched update\n-- No entries --\n   \n"
                "2026-12-10T03:00:01+0000 host bootc[1]: \x1b[31mStaged\x1b[0m  image\n");
  // enabled-runtime counts as enabled despite exit status 1, which yields the Protected sentence
  // below.
  stubs_.answer("systemctl", "enabled-runtime\n", 1);
  const auto previous = backend().rollback_image();
  EXPECT_EQ(previous, "quay.io/orvo/os:42");
  auto report = updates::make_rollback_protection(commands())(previous);
  EXPECT_EQ(report.documentation_url, "https://orvo.example/notes");
  // The no-entries marker and the blank line are dropped and the escape characters removed,
  // leaving their bracket text in place.
  EXPECT_EQ(report.journal, (std::vector<std::string>{"2026-12-09T03:00:01+0000 host bootc[1]: Fetched update",
                                                      "2026-12-10T03:00:01+0000 host bootc[1]: [31mStaged[0m  image"}));
  EXPECT_EQ(report.summary, "Protected · fallback available: quay.io/orvo/os:42");

  // Every command failing: nothing reported, and the sentence says so.
  for (const char* program : {"systemctl", "bootc", "journalctl"}) stubs_.remove(program);
  report = updates::make_rollback_protection(commands())(std::nullopt);
  EXPECT_TRUE(report.journal.empty());
  EXPECT_EQ(report.documentation_url, std::nullopt);
  EXPECT_EQ(report.summary, "Rollback protection state is not reported");
  EXPECT_EQ(backend().rollback_image(), std::nullopt);

  stubs_.answer("journalctl", "Dec 10 host bootc[1]: line\n", 1);  // a failed query shows nothing
  EXPECT_TRUE(updates::make_rollback_protection(commands())(std::nullopt).journal.empty());
}

// Refresh runs fwupdmgr refresh and then lists updates and history; a failing refresh returns its
// trimmed standard error and runs nothing more.
TEST_F(UpdateService, FirmwareRefreshStopsAtTheFirstError) {
  stubs_.answer("fwupdmgr", "", 1, "Failed to refresh metadata: no network\n");
  auto failed = backend().refresh_firmware();
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error(), "Failed to refresh metadata: no network");
  EXPECT_EQ(stubs_.log(), std::vector<std::string>{"fwupdmgr refresh"});  // no list was asked for

  // One answer serves both listings: a device with an upgrade, and its history.
  stubs_.clear_log();
  // The same device yields an upgrade to release version 2 and, with UpdateState 2, a history
  // entry read as Succeeded.
  stubs_.answer("fwupdmgr", R"({"Devices": [{"Name": "Dock", "DeviceId": "ab12", "Version": "1",
                                             "UpdateState": 2, "Releases": [{"Version": "2"}]}]})");
  auto inventory = backend().refresh_firmware();
  ASSERT_TRUE(inventory.has_value()) << inventory.error();
  ASSERT_EQ(inventory->upgrades.size(), 1u);
  EXPECT_EQ(inventory->upgrades[0].new_version, "2");
  ASSERT_EQ(inventory->history.size(), 1u);
  EXPECT_EQ(inventory->history[0].state, "Succeeded");
  EXPECT_EQ(stubs_.log(), (std::vector<std::string>{"fwupdmgr refresh", "fwupdmgr get-updates --json",
                                                    "fwupdmgr get-history --json"}));
}

// The sentence is picked by whether boot confirmation is active and whether a previous image is
// known, and it names the image when there is one.
TEST(RollbackProtection, FourSummarySentences) {
  EXPECT_EQ(updates::protection_summary(true, "img:2"), "Protected · fallback available: img:2");
  EXPECT_EQ(updates::protection_summary(true, std::nullopt), "Boot confirmation active · no previous image retained yet");
  EXPECT_EQ(updates::protection_summary(false, "img:2"),
            "Fallback available (img:2); automatic confirmation not reported");
  EXPECT_EQ(updates::protection_summary(false, std::nullopt), "Rollback protection state is not reported");
}

// Lines that are empty or blank once control characters are removed are dropped, along with the
// no-entries marker; kept lines keep their spaces, lose a trailing carriage return and are cut to
// 220 characters.
TEST(RollbackProtection, JournalLinesAreFilteredAndCut) {
  EXPECT_TRUE(updates::journal_lines("-- No entries --\n").empty());
  EXPECT_TRUE(updates::journal_lines("").empty());
  const std::string long_line(300, 'x');
  // 219 letters plus two two-byte accents make 221 characters, so the cut at 220 keeps one accent
  // whole instead of splitting its bytes.
  const std::string accented = std::string(219, 'a') + "\xC3\xA9\xC3\xA9";
  const auto lines = updates::journal_lines(long_line + "\n\x01\x02\n" + accented + "\r\n  keep  inner  space \n\xFF");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], std::string(220, 'x'));
  EXPECT_EQ(lines[1], std::string(219, 'a') + "\xC3\xA9");  // 220 characters, not bytes
  EXPECT_EQ(lines[2], "  keep  inner  space ");
  // The final invalid byte, with no line feed after it, still forms a line and is replaced by the
  // three bytes shown.
  EXPECT_EQ(lines[3], "\xEF\xBF\xBD");
}

}  // namespace
