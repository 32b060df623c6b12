#pragma once
// The interface python3-dbusmock adds to every object of a stand-in service, through which a test
// adds objects, properties and methods and reads the calls made.

namespace os_actions_testing {

inline constexpr const char* kMock = "org.freedesktop.DBus.Mock";

}  // namespace os_actions_testing
