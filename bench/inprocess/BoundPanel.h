#pragma once

#include "panel/MainComponent.h"

#include <memory>

/** The full-size panel on the machine under the platform now, once it has bound the Pelvano and
    shows its controls (or its time for that is up), as a user sees it a moment after the start. */
std::unique_ptr<MainComponent> openBoundPanel();

/** Whether the panel has bound the Pelvano and shows its controls. */
bool isBound (const MainComponent& panel);

/** Handles what is pending and waits until the panel's one-shot timers have run. */
void settle (MainComponent& panel);

/** The platform forgets the devices a panel bound, so that the next panel binds afresh. */
void forgetBoundDevices();
