#pragma once

namespace platform
{
/** Opens the address in the desktop's web browser, as a program of its own that this process
    never waits for and never leaves behind as a zombie. */
void openInBrowser (const char* url);
} // namespace platform
