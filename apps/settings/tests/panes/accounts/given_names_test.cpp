// A name a person gives follows one rule on every form that asks for one: an account's display
// name, a user's full name and a model provider's name keep the same names as written (scripts that
// join or separate letters unseen, emoji sequences) and refuse the same hiding characters with the
// same sentence, naming the character.
#include <functional>
#include <optional>
#include <string>

#include "agent_provider_config/provider_config.h"
#include "os_actions/users.h"
#include "pane_fixture.h"
#include "panes/accounts/account_draft.h"

namespace accounts_pane_test {
namespace {

class GivenNames : public AccountsPaneTest {};

TEST_F(GivenNames, EveryNameFormKeepsAndRefusesTheSameNamesAlike) {
  // Each form's refusal of a name, or none when it keeps it.
  struct Form {
    const char* field;
    std::function<std::optional<std::string>(const std::string&)> refusal;
  };
  const Form forms[] = {
      {"the display name",
       [&](const std::string& name) -> std::optional<std::string> {
         settings::panes::accounts::AccountFormValues values;
         values.display_name = name;
         values.identity = "ada";
         values.login_name = "ada";
         values.server_url = "https://dav.example.org/files";
         values.password = orvo_secret::SecretString("secret");
         auto prepared = settings::panes::accounts::prepare_account_draft(
             over_, settings::accounts::AccountKind::WebDav, std::nullopt, std::nullopt, values);
         if (prepared) return std::nullopt;
         return prepared.error();
       }},
      {"the full name",
       [](const std::string& name) -> std::optional<std::string> {
         auto checked = os_actions::users::check_full_name(name);
         if (checked) return std::nullopt;
         return checked.error();
       }},
      {"the provider name",
       [](const std::string& name) { return agent_provider_config::check_details(name, "https://models.example/v1"); }},
  };
  struct Case {
    const char* what;
    std::string name;
    const char* refused = nullptr;  // the character the sentence names
  };
  const Case cases[] = {
      {"a joiner between Latin letters, shown as Anna", "Ann\u200Da", "U+200D zero width joiner"},
      {"a joiner between Cyrillic letters", "\u0430\u200D\u0430", "U+200D zero width joiner"},
      {"a zero width space between Latin letters", "Work\u200Blab", "U+200B zero width space"},
      {"a right-to-left override", "Ann\u202Ea", "U+202E right-to-left override"},
      {"an invisible Khmer vowel", "\u1780\u17B4\u1781", "U+17B4 khmer vowel inherent aq"},
      {"Khmer words with the space that marks where a word ends", "\u1797\u17B6\u179F\u17B6\u200B\u1781\u17D2\u1798\u17C2\u179A"},
      {"a Malayalam chillu at a word's end", "\u0D32\u0D3E\u0D2C\u0D4D \u0D05\u0D35\u0D28\u0D4D\u200D"},
      {"an emoji sequence", "Ada \U0001F469\u200D\U0001F4BB"},
      {"a Persian word kept apart by the non-joiner", "\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645"},
  };
  for (const Case& c : cases) {
    for (const Form& form : forms) {
      const std::optional<std::string> refusal = form.refusal(c.name);
      if (c.refused == nullptr) {
        EXPECT_EQ(refusal, std::nullopt) << c.what << " on " << form.field;
      } else {
        EXPECT_EQ(refusal, std::string(form.field) + " must not hold " + c.refused) << c.what << " on " << form.field;
      }
    }
  }
}

}  // namespace
}  // namespace accounts_pane_test
