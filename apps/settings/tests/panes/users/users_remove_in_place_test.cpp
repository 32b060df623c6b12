// Removing on the Users page, in the whole window run by its own script runner in real time (no
// settling before a press): an identity's "Remove…" asks with its Cancel where it stood and its
// removing button after the question's sentence, so a second click at any gap confirms nothing; an
// identity removed keeps its row in its place, rested and saying so, with the focus on it, so a key
// pressed again acts on no other identity. Login accounts removed here rest in the same way.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "../../settings_app/root_support.h"
#include "harness/pane_home.h"
#include "harness/second_click.h"
#include "orvo_testing/scoped_env.h"
#include "orvo_ui/widgets/button.h"
#include "users_fixture.h"

namespace settings::panes::users {
namespace {

namespace unix_id = runtime_identity::unix;
using panes::testing::find_widget;
using panes::testing::second_click_script;
using panes::testing::SecondClick;

UsersPane* find_pane(orvo_ui::Widget& root) {
  if (auto* pane = dynamic_cast<UsersPane*>(&root)) return pane;
  for (auto* child : root.children_mut()) {
    if (auto* found = find_pane(*child)) return found;
  }
  return nullptr;
}

bool shows_starting(orvo_ui::Widget& root, std::string_view start) {
  const auto texts = panes::testing::texts_of(root);
  return std::any_of(texts.begin(), texts.end(), [&](const std::string& text) { return text.starts_with(start); });
}

// Three identities in a directory of the test's own: "alpha" active, "beta" and "gamma" available,
// on the Users page of the window.
class UsersPageInTheWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto& [id, fill, active] : {std::tuple{"alpha", 1, true}, std::tuple{"beta", 2, false},
                                           std::tuple{"gamma", 3, false}}) {
      std::array<std::uint8_t, 32> bytes;
      bytes.fill(static_cast<std::uint8_t>(fill));
      ASSERT_TRUE(unix_id::store_identity(dir(), id, orvo_user_identity::Seed(bytes), active).has_value());
    }
    ui_.frame();
    ui_.run(ui_.click_row(sections::SettingsSection::Users));
    ASSERT_TRUE(ui_.frames_until([&] {
      UsersPane* pane = find_pane(ui_.root());
      return pane && pane->loaded() && !pane->busy() && widget(key::identity_remove("gamma"));
    }));
    ui_.run("frames 2");
  }

  std::filesystem::path dir() const { return home_.root() / "identities"; }
  orvo_ui::Widget* widget(std::string_view id) { return find_widget(ui_.root(), id); }
  UsersPane& pane() { return *find_pane(ui_.root()); }

  // Script lines as the window's script runner runs them: in real time, each press taken as the
  // window would take it then.
  void script(const std::string& lines) {
    auto steps = orvo_ui::launch::parse_script(lines);
    ASSERT_TRUE(steps.has_value()) << steps.error();
    const auto ran = ui_.loop().run_script(*steps, ui_.backend());
    ASSERT_TRUE(ran.has_value()) << ran.error();
  }

  // The ids stored, and the active one.
  std::vector<std::string> stored() const {
    std::vector<std::string> ids;
    for (const auto& identity : unix_id::list_identities(dir()).value_or(std::vector<LocalIdentity>{})) {
      ids.push_back(identity.active ? identity.id + " (active)" : identity.id);
    }
    return ids;
  }

  std::string focused_id() {
    const orvo_ui::Widget* focused = ui_.loop().focused();
    return focused ? focused->widget_id().value_or("") : std::string("(none)");
  }

  panes::testing::PaneHome home_;
  orvo_testing::ScopedEnv identities_{"ORVO_USER_IDENTITY_DIR", (home_.root() / "identities").string()};
  settings_app::testing::RootInALoop ui_{1280, 1600};
};

const std::vector<std::string> kAllThree = {"alpha (active)", "beta", "gamma"};

class IdentityRemoveClickedAgain : public UsersPageInTheWindow, public ::testing::WithParamInterface<SecondClick> {};

TEST_P(IdentityRemoveClickedAgain, ConfirmsNothing) {
  ASSERT_EQ(stored(), kAllThree);
  const orvo_ui::Point at = widget(key::identity_remove("beta"))->get_rect().center();
  script(panes::testing::click_line(at));
  ui_.frame();
  // The question: its sentence, its Cancel where "Remove…" was, its removing button elsewhere.
  ASSERT_EQ(pane().pending_identity_removal(), "beta");
  EXPECT_TRUE(shows_starting(ui_.root(), "The private signing seed of beta is deleted from this device"));
  orvo_ui::Widget* cancel = widget(key::identity_cancel_remove("beta"));
  orvo_ui::Widget* confirm = widget(key::identity_confirm_remove("beta"));
  ASSERT_NE(cancel, nullptr);
  ASSERT_NE(confirm, nullptr);
  EXPECT_TRUE(cancel->get_rect().contains(at));
  EXPECT_FALSE(confirm->get_rect().contains(at));

  script(second_click_script(at, GetParam()));
  EXPECT_EQ(stored(), kAllThree);
  EXPECT_FALSE(pane().removing_identity().has_value());
}

INSTANTIATE_TEST_SUITE_P(Gaps, IdentityRemoveClickedAgain, ::testing::ValuesIn(panes::testing::kSecondClicks),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UsersPageInTheWindow, ARemovedIdentityRestsInItsPlaceWithTheFocusAndASpaceLaterActsOnNoOtherRow) {
  const std::string confirm = key::identity_confirm_remove("beta");

  // Asked with the pointer, answered with the keys: Tab from the question's Cancel to its removing
  // button, and Space.
  script(panes::testing::click_line(widget(key::identity_remove("beta"))->get_rect().center()) +
         "\nsleep 700\nkey tab\n");
  ASSERT_EQ(focused_id(), confirm);
  const orvo_ui::Rect gamma_asked = widget(key::identity_activate("gamma"))->get_rect();
  script("key space\n");
  ASSERT_TRUE(ui_.frames_until([&] { return !pane().busy() && stored().size() == 2; }));
  ui_.frame();
  EXPECT_EQ(stored(), (std::vector<std::string>{"alpha (active)", "gamma"}));

  // The row stays, saying what became of it; its buttons rest, the focus on the one used; the next
  // identity's row is where it was while the question was asked.
  EXPECT_TRUE(panes::testing::shows_text(ui_.root(), "Removed beta and its private signing seed from this device."));
  EXPECT_EQ(focused_id(), confirm);
  ASSERT_NE(widget(confirm), nullptr);
  EXPECT_FALSE(widget(confirm)->is_enabled());
  EXPECT_FALSE(widget(key::identity_activate("beta"))->is_enabled());
  EXPECT_EQ(widget(key::identity_activate("gamma"))->get_rect(), gamma_asked);

  // A Space 1.5 s later, and a click where the removing button was, act on nothing.
  const orvo_ui::Point at = widget(confirm)->get_rect().center();
  script("sleep 1500\nkey space\nsleep 300\n" + panes::testing::click_line(at) + "\nsleep 700\n");
  EXPECT_EQ(stored(), (std::vector<std::string>{"alpha (active)", "gamma"}));
  EXPECT_EQ(focused_id(), confirm);
  EXPECT_FALSE(pane().busy());
}

// The account service removes the row of an account it removed: the page keeps it in its place.
class AccountRemovalRests : public testing::UsersPaneTest {};

TEST_F(AccountRemovalRests, TheQuestionPutsCancelWhereRemoveWasAndTheRemovedRowStaysSayingSo) {
  UsersPane& pane = make_pane();
  panes::testing::PaneInALoop loop(pane, 1280, 1600);
  loop.frame();
  const orvo_ui::Rect asked = find_widget(pane, key::remove("bob"))->get_rect();
  press(key::remove("bob"));
  loop.frame();
  const orvo_ui::Rect carol_asked = find_widget(pane, key::role("carol"))->get_rect();
  orvo_ui::Widget* cancel = find_widget(pane, key::cancel_remove("bob"));
  ASSERT_NE(cancel, nullptr);
  EXPECT_TRUE(cancel->get_rect().contains(asked.center()));
  EXPECT_TRUE(shows_starting(pane, "\"Remove, keep files\" leaves its home folder"));

  {
    std::lock_guard lock(accounts_mutex_);
    std::erase_if(accounts_, [](const auto& user) { return user.username == "bob"; });
  }
  press(key::confirm_remove("bob"));
  loop.frame();
  EXPECT_EQ(backend_->calls(), (std::vector<std::string>{"delete_user bob 1002 1"}));
  EXPECT_TRUE(panes::testing::shows_text(pane, "Removed bob and its files."));
  for (const std::string& rested : {key::role("bob"), key::remove("bob"), key::confirm_remove("bob")}) {
    ASSERT_NE(find_widget(pane, rested), nullptr) << rested;
    EXPECT_FALSE(find_widget(pane, rested)->is_enabled()) << rested;
  }
  // The next account's row stays where it was while the question was asked.
  EXPECT_EQ(find_widget(pane, key::role("carol"))->get_rect(), carol_asked);
  EXPECT_TRUE(find_widget(pane, key::role("carol"))->is_enabled());
}

}  // namespace
}  // namespace settings::panes::users
