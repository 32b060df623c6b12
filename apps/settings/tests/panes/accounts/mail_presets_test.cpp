/*
 * Checks the table of mail provider presets and how applying one fills an account's mail settings
 * from its address. A domain listed in a preset, in any letter case, gets that preset's hosts and
 * a return of true. Any other domain gets hosts made by putting "imap." and "smtp." before the
 * domain as typed, and a return of false. An address without "@" leaves the config equal to what
 * it was. `config_for` gives every case the same ports and TLS flags, so each case can check that
 * those stay as they were.
 */
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "panes/accounts/mail_presets.h"

namespace {

using settings::accounts::AccountConfig;
using settings::panes::accounts::apply_mail_provider_preset;
using settings::panes::accounts::mail_provider_presets;

// Ports 993 and 465 with TLS on are the values the assertions later expect, which shows that
// applying a preset leaves ports and TLS flags alone.
AccountConfig config_for(std::string email) {
  AccountConfig config;
  config.email = std::move(email);
  config.imap_port = 993;
  config.imap_tls = true;
  config.smtp_port = 465;
  config.smtp_tls = true;
  return config;
}

TEST(MailPresets, EightDistinctLowerCaseDomainsInFourProviders) {
  const auto presets = mail_provider_presets();
  ASSERT_EQ(presets.size(), 4u);
  std::set<std::string> domains;
  // These are the domain counts in the order the presets are returned, and 2+3+1+2 = 8. The set's
  // size of 8 at the end therefore proves that no domain appears under two providers.
  const std::size_t expected_counts[] = {2, 3, 1, 2};
  for (std::size_t i = 0; i < presets.size(); ++i) {
    EXPECT_EQ(presets[i].domains.size(), expected_counts[i]);
    EXPECT_FALSE(presets[i].imap_host.empty());
    EXPECT_FALSE(presets[i].smtp_host.empty());
    for (const auto domain : presets[i].domains) {
      // The domain must equal its own lowercased copy, so each one is stored in lower case.
      EXPECT_EQ(std::string(domain), [&] {
        std::string lower(domain);
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return lower;
      }());
      domains.emplace(domain);
    }
  }
  EXPECT_EQ(domains.size(), 8u);
}

TEST(MailPresets, EveryDomainMatchesInAnyLetterCase) {
  for (const auto& preset : mail_provider_presets()) {
    for (const auto domain : preset.domains) {
      std::string upper(domain);
      // The whole domain is uppercased, so a match here shows that the comparison ignores letter
      // case.
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      auto config = config_for("Ada@" + upper);
      EXPECT_TRUE(apply_mail_provider_preset(config)) << domain;
      EXPECT_EQ(config.imap_host, preset.imap_host) << domain;
      EXPECT_EQ(config.smtp_host, preset.smtp_host) << domain;
      // A username left empty becomes the whole address, in the case it was typed. The display
      // name becomes the part before "@".
      EXPECT_EQ(config.username, "Ada@" + upper);
      EXPECT_EQ(config.display_name, "Ada");
      EXPECT_EQ(config.imap_port, 993);
      EXPECT_EQ(config.smtp_port, 465);
      EXPECT_TRUE(config.imap_tls && config.smtp_tls);
    }
  }
}

TEST(MailPresets, OtherDomainsGetHostsFromTheDomainAsTyped) {
  auto config = config_for("ada@Mail.Example.ORG");
  config.username = "ada.l";
  config.display_name = "Ada Lovelace";
  config.imap_port = 143;
  config.smtp_tls = false;
  EXPECT_FALSE(apply_mail_provider_preset(config));
  EXPECT_EQ(config.imap_host, "imap.Mail.Example.ORG");
  EXPECT_EQ(config.smtp_host, "smtp.Mail.Example.ORG");
  // The username and display name already set are kept.
  EXPECT_EQ(config.username, "ada.l");
  EXPECT_EQ(config.display_name, "Ada Lovelace");
  EXPECT_EQ(config.imap_port, 143);  // ports and TLS flags are never changed here
  EXPECT_FALSE(config.smtp_tls);

  // Split at the first "@"; a look-alike of a preset domain is no match.
  auto split = config_for("a@gmail.com@evil.example");
  EXPECT_FALSE(apply_mail_provider_preset(split));
  EXPECT_EQ(split.imap_host, "imap.gmail.com@evil.example");
  // The display name is taken from the text before the first "@".
  EXPECT_EQ(split.display_name, "a");
  auto suffix = config_for("a@notgmail.com");
  EXPECT_FALSE(apply_mail_provider_preset(suffix));
  EXPECT_EQ(suffix.imap_host, "imap.notgmail.com");
}

TEST(MailPresets, AnAddressWithoutAtChangesNothing) {
  auto config = config_for("ada.example.org");
  const AccountConfig before = config;
  EXPECT_FALSE(apply_mail_provider_preset(config));
  // This compares every field through the config's equality, not just the hosts.
  EXPECT_EQ(config, before);
}

}  // namespace
