#include "platform/warmup.h"

#include <fontconfig/fontconfig.h>

#include "base/localetext.h"

namespace lexido::platform {

StartupWarmUp::StartupWarmUp()
    : m_thread([] {
          // The toolkit's own FcInit later finds the configuration loaded.
          FcInit();
          try {
              AnsiCompareText("a", "b"); // opens the collator once for the process
          } catch (...) {
              // The GUI thread meets the same failure where it matters.
          }
      })
{
}

StartupWarmUp::~StartupWarmUp()
{
    wait();
}

void StartupWarmUp::wait()
{
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace lexido::platform
