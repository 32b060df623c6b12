// The Users page as the widget tree shows it, built by the offscreen frame loop.
#include <algorithm>
#include <functional>
#include <regex>

#include <gtest/gtest.h>

#include "orvo_ui/widgets/badge.h"
#include "orvo_ui/widgets/button.h"
#include "users_fixture.h"

namespace settings::panes::users {
namespace {

using panes::testing::find_widget;
using panes::testing::PaneInALoop;
using panes::testing::texts_of;
using testing::UsersPaneTest;

// An exact match against whole texts, not a substring search.
bool shows(const std::vector<std::string>& texts, std::string_view text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// Adds an offscreen frame loop to the users fixture; pane_ is rebuilt by every build(), so a test
// changes fixture state first and builds after.
class UsersView : public UsersPaneTest {
 protected:
  void build() {
    // A loop that ends refuses every publication until another starts: the loop of an earlier build
    // ends before the next one starts.
    loop_.reset();
    // The pane is made only after the old loop is gone; the new loop then wraps it at 1280 by 800
    // and one frame lays out the first tree.
    make_pane();
    loop_ = std::make_unique<PaneInALoop>(*pane_, 1280, 800);
    frame();
  }
  // settle() runs before the frame, so whatever it completes is already in the tree that is drawn.
  void frame() {
    settle();
    loop_->frame();
  }
  // Unlike frame(), this draws right after the press without settling first.
  void press_and_show(const std::string& press_key) {
    press(press_key);
    loop_->frame();
  }
  bool has(const std::string& id) { return find_widget(*pane_, id) != nullptr; }
  // With no button under that id, the result is a text naming the id, so a failed comparison shows
  // which control was missing.
  std::string label(const std::string& id) {
    auto* button = dynamic_cast<orvo_ui::Button*>(find_widget(*pane_, id));
    return button ? button->label() : "(no button " + id + ")";
  }
  std::vector<std::string> texts() { return texts_of(*pane_); }
  // The badges' texts, in tree order.
  std::vector<std::string> badges() {
    std::vector<std::string> found;
    // Held in a std::function so the lambda can call itself; a widget is visited before its
    // children, which gives tree order.
    std::function<void(orvo_ui::Widget&)> walk = [&](orvo_ui::Widget& widget) {
      if (auto* badge = dynamic_cast<orvo_ui::Badge*>(&widget)) found.push_back(badge->text());
      for (orvo_ui::Widget* child : widget.children_mut()) walk(*child);
    };
    walk(*pane_);
    return found;
  }

  // Null until the first build().
  std::unique_ptr<PaneInALoop> loop_;
};

// The accounts of the fixture give four badges, two of each role; the signed-in account "me" shows
// its row but no role, automatic-login or remove control.
TEST_F(UsersView, TheSignedInAccountHasNoButtons) {
  build();
  const auto shown = texts();
  EXPECT_TRUE(shows(shown, "me · UID 1000 · signed in"));
  EXPECT_TRUE(shows(shown, "bob · UID 1002"));
  EXPECT_EQ(badges(), (std::vector<std::string>{"Administrator", "Administrator", "Standard", "Standard"}));
  for (const std::string& id : {key::role("me"), key::autologin("me"), key::remove("me")}) EXPECT_FALSE(has(id)) << id;
  EXPECT_EQ(label(key::role("ada")), "Make standard");
  EXPECT_EQ(label(key::role("bob")), "Make administrator");
  EXPECT_EQ(label(key::autologin("bob")), "Enable automatic login");
  EXPECT_EQ(label(key::autologin("carol")), "Disable automatic login");
  EXPECT_EQ(label(key::remove("bob")), "Remove…");
  EXPECT_EQ(label(std::string(key::kAdd)), "Add user");
}

// Pressing carol's Remove withdraws bob's pending confirmation and restores his plain button,
// while carol's own Remove is replaced by her two confirm buttons.
TEST_F(UsersView, OnlyTheLatestRemovalAsksForConfirmation) {
  build();
  press_and_show(key::remove("bob"));
  EXPECT_TRUE(has(key::confirm_remove("bob")));
  press_and_show(key::remove("carol"));
  EXPECT_FALSE(has(key::confirm_remove("bob")));
  EXPECT_FALSE(has(key::confirm_remove_keep("bob")));
  EXPECT_EQ(label(key::remove("bob")), "Remove…");
  EXPECT_EQ(label(key::confirm_remove_keep("carol")), "Remove, keep files");
  EXPECT_EQ(label(key::confirm_remove("carol")), "Remove account and files");
  EXPECT_FALSE(has(key::remove("carol")));
}

TEST_F(UsersView, IdentityRowsAndProtectionCaptions) {
  // Three identities are stored before build(), so the pane reads them when it is made.
  store_identity("home", 0xab, true, 3, "Home");
  store_identity("work", 0x1f, false, 2);
  store_identity("spare", 0x07, false);
  build();
  const auto shown = texts();
  const auto row_of = [&](std::string_view id) {
    // The first text starting with the id and " · key ", or an empty string that fails the regex
    // below.
    const auto it = std::find_if(shown.begin(), shown.end(), [&](const std::string& t) { return t.starts_with(std::string(id) + " · key "); });
    return it == shown.end() ? std::string() : *it;
  };
  // Groups: the identity id, eight upper-case hex digits of the key followed by an ellipsis, then
  // the protection text after "1-of-1".
  const std::regex subtitle(R"((\w+) · key ([0-9A-F]{8})… · 1-of-1 · (.+))");
  for (std::string_view id : {"home", "work", "spare"}) {
    EXPECT_TRUE(std::regex_match(row_of(id), subtitle)) << row_of(id);
  }
  // identities()[0] is home, so its fingerprint is the one expected in home's row.
  EXPECT_EQ(row_of("home"), "home · key " + key_fingerprint(pane_->identities()[0]) + "… · 1-of-1 · Migration required");
  EXPECT_TRUE(shows(shown, "Home"));
  const auto shown_badges = badges();
  // Only the last three badges are the identities', in the order home, work, spare; the account
  // badges come before them.
  EXPECT_EQ(std::vector<std::string>(shown_badges.end() - 3, shown_badges.end()),
            (std::vector<std::string>{"Active", "Available", "Available"}));
  // The active identity that needs migration: protection only.
  EXPECT_EQ(label(key::identity_protect("home")), "Protect now");
  // An active identity needing migration offers neither Use nor removal.
  EXPECT_FALSE(has(key::identity_activate("home")));
  EXPECT_FALSE(has(key::identity_remove("home")));
  EXPECT_EQ(label(key::identity_activate("work")), "Use");
  EXPECT_FALSE(has(key::identity_protect("work")));

  // True when any shown text begins with the given start.
  const auto caption = [&](std::string_view start) {
    return std::any_of(shown.begin(), shown.end(), [&](const std::string& t) { return t.starts_with(start); });
  };
  EXPECT_TRUE(caption("Secret Service is preferred."));
  EXPECT_TRUE(caption("This session is using the compatible private-file fallback"));
  EXPECT_TRUE(caption("Hardware-backed means the installed provider"));
  EXPECT_TRUE(row_of("spare").ends_with("Private session file + app-scoped signing broker"));
  EXPECT_TRUE(row_of("work").ends_with("Hardware-backed + app-scoped signing broker"));

  // Removing an identity also asks first; the confirm button appears only after the press.
  press_and_show(key::identity_remove("spare"));
  EXPECT_EQ(label(key::identity_confirm_remove("spare")), "Remove identity");
}

// With only the one keyring identity stored, the captions about the private-file fallback and
// hardware backing are both left out.
TEST_F(UsersView, WithOnlyKeyringIdentitiesTheProtectionCardHasOneCaption) {
  store_identity("home", 1, true, 0);
  build();
  const auto shown = texts();
  EXPECT_TRUE(shows(shown, "home · key 8A88E3DD… · 1-of-1 · Secret Service + app-scoped signing broker"));
  for (std::string_view start : {"This session is using", "Hardware-backed means"}) {
    EXPECT_FALSE(std::any_of(shown.begin(), shown.end(), [&](const std::string& t) { return t.starts_with(start); }));
  }
}

// With no accounts in the fixture, the pane still builds and says so in place of the list.
TEST_F(UsersView, EmptyListsSaySo) {
  accounts_.clear();
  build();
  const auto shown = texts();
  EXPECT_TRUE(shows(shown, "No regular login accounts found on this device."));
  EXPECT_TRUE(shows(shown,
                    "No signing identity is available. Identity setup runs in your personal session; it never runs as "
                    "root."));
}

// Both passes use the same pane without a rebuild, so each pass must end with bob's plain Remove
// back for the next click to find it.
TEST_F(UsersView, TheRemovingStepIsADangerWithACancelThatEscapeAlsoPresses) {
  build();
  auto style_of = [&](const std::string& id) {
    auto* button = dynamic_cast<orvo_ui::Button*>(find_widget(*pane_, id));
    // A missing button reads as Normal, so only the Danger checks below can tell the button
    // exists.
    return button ? button->style() : orvo_ui::ButtonStyle::Normal;
  };
  // Cancelled once by its button and once by Escape; nothing is removed either time.
  for (const bool by_escape : {false, true}) {
    // Clicked through the loop, so the press takes the pointer path instead of pressing a key
    // directly.
    loop_->click(*find_widget(*pane_, key::remove("bob")));
    frame();
    ASSERT_TRUE(has(key::confirm_remove("bob"))) << by_escape;
    EXPECT_EQ(style_of(key::confirm_remove("bob")), orvo_ui::ButtonStyle::Danger);
    EXPECT_EQ(style_of(key::confirm_remove_keep("bob")), orvo_ui::ButtonStyle::Danger);
    EXPECT_EQ(style_of(key::role("bob")), orvo_ui::ButtonStyle::Normal);
    EXPECT_EQ(label(key::cancel_remove("bob")), "Cancel");
    if (by_escape) {
      loop_->press(orvo_ui::NamedKey::Escape);
    } else {
      loop_->click(*find_widget(*pane_, key::cancel_remove("bob")));
    }
    frame();
    EXPECT_FALSE(has(key::confirm_remove("bob"))) << by_escape;
    EXPECT_EQ(label(key::remove("bob")), "Remove…");
    // Neither way of cancelling sends anything to the backend.
    EXPECT_TRUE(backend_->calls().empty());
  }
}

TEST_F(UsersView, TheAddFormIsTypedIntoWithTheMouseAndKeyboard) {
  // Set before build() so the backend records whether the password it receives matches this one.
  backend_->expected_password = "correct horse";
  build();
  loop_->click(*find_widget(*pane_, std::string(key::kAdd)));
  frame();
  ASSERT_TRUE(has("users.form.password"));
  EXPECT_TRUE(shows(texts(), "Add login account"));
  loop_->click(*find_widget(*pane_, std::string(key::kFullName)));
  loop_->type("Eve Example");
  loop_->click(*find_widget(*pane_, std::string(key::kUsername)));
  loop_->type("eve");
  loop_->click(*find_widget(*pane_, "users.form.password"));
  loop_->type("correct horse");
  // Typing into the field fills the pane's secret password.
  EXPECT_EQ(pane_->password()->copy().view(), "correct horse");
  loop_->click(*find_widget(*pane_, "settings.users.save"));
  frame();
  // Exactly one create, with the typed name and full name and a password the backend accepted.
  EXPECT_EQ(backend_->calls(), std::vector<std::string>{"create_user eve [Eve Example] password-ok"});
  EXPECT_FALSE(has("users.form.password"));
  // After the save the form is gone and the typed password is not among the shown texts.
  EXPECT_FALSE(shows(texts(), "correct horse"));
}

// What a change said stands under the control that asked for it, in that control's card: never in
// a card of its own at the top of the page.
TEST_F(UsersView, EachChangeAnswersUnderItsControl) {
  // act makes the change; control is the id of the widget the answer must stand beside, and
  // sentence the answer expected there.
  struct Case {
    const char* name;
    std::function<void()> act;
    std::string control;
    std::string sentence;
  };
  const std::vector<Case> cases{
      {"a role change", [this] { press_and_show(key::role("bob")); }, key::role("bob"),
       "Permission was refused"},
      {"a create", [this] {
         press_and_show(std::string(key::kAdd));
         // The form is saved empty; the backend is set up to answer every create with "invalid
         // user name".
         press_and_show(std::string(key::kFormSave));
       },
       "settings.users.save", "invalid user name"},
      {"a request from outside, in the row of its account",
       [this] {
         (void)harness_.hand_over(actions::UserOperation{actions::UserOperation::SetAdmin{"bob", true}});
         // The result of hand_over is dropped; the frame draws the pane's answer to the request.
         frame();
       },
       key::role("bob"), "Permission was refused"},
      {"an identity without its store",
       [this] {
         identity_store_ = false;
         press_and_show(key::role("ada"));  // the store is looked for again after a change
         press_and_show(key::identity_activate("work"));
       },
       key::identity_activate("work"), "identity store is unavailable"},
  };
  store_identity("home", 1, true);
  store_identity("work", 2, false);
  // Each case gets a new backend with the same refusals, the identity store back on and a freshly
  // built pane, so no answer carries over from the case before.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    backend_ = std::make_shared<testing::RecordingBackend>();
    // The backend refuses with "Not authorized", yet the cases expect "Permission was refused":
    // the pane shows its own sentence for a refusal, not the backend's text.
    backend_->answer("set_role", std::unexpected(Failure(FailureKind::Refused, "Not authorized")));
    backend_->answer("create_user", std::unexpected(std::string("invalid user name")));
    identity_store_ = true;
    build();
    c.act();
    frame();
    // The pane keeps the sentence as its error, and the check below finds it beside the control.
    EXPECT_EQ(pane_->error(), c.sentence);
    EXPECT_TRUE(panes::testing::answered_beside(*pane_, c.control, c.sentence));
    // No general message is shown at the top of the page instead.
    EXPECT_FALSE(shows(texts(), "Could not apply that change"));
  }
}

}  // namespace
}  // namespace settings::panes::users
