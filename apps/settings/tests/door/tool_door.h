#pragma once
// The door opened on a socket in a temporary folder, for the command-line tool to reach, its requests
// carried out by `Root` when the test serves them.
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "entry.h"
#include "orvo_ui/action_door.h"
#include "orvo_ui/action_host.h"

namespace settings::door_tests {

template <typename Root>
struct ToolDoor : ::testing::Test {
  std::filesystem::path dir = [] {
    char pattern[] = "/tmp/tool-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    return std::filesystem::path(made ? made : "/tmp");
  }();
  Root root;
  orvo_ui::ActionHost host;
  std::unique_ptr<orvo_ui::ActionDoor> door;

  void SetUp() override {
    host.set_accepts_outside_requests(true);
    auto opened = orvo_ui::ActionDoor::open(dir / (std::string(kAppId) + ".actions.sock"), host, true);
    ASSERT_TRUE(opened) << opened.error();
    door = std::move(*opened);
  }
  void TearDown() override {
    door.reset();
    std::filesystem::remove_all(dir);
  }
};

}  // namespace settings::door_tests
