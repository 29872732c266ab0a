#include "platform/Browser.h"

#include "platform/AudioSettings.h"

namespace platform
{
void openInBrowser (const char* url)
{
    // The desktop's own choice of browser; the address is an argument, never seen by a shell.
    startDetached ("/usr/bin/xdg-open", { url });
}
} // namespace platform
