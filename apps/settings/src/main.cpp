#include <cstdio>
#include <cstdlib>

#include "entry.h"
#include "orvo_runtime/named_thread.h"
#include "orvo_ui/launch.h"

int main() {
  const orvo_ui::AppDescriptor descriptor = settings::make_descriptor();
  orvo_ui::launch::run_or_exit(descriptor);
  // The window is gone and its files are written. Work still waiting on a service (a worker, a
  // request of the outside door) is not waited for, and what it uses is not torn down under it:
  // the program ends here without running the destructors of its statics. Its quick-exit hooks
  // still run: they stop the programs that work started.
  if (orvo_runtime::running_detached() > 0) {
    std::fflush(nullptr);
    std::quick_exit(0);
  }
  return 0;
}
