#include "panel/MainComponent.h"

void MainComponent::timerCallback (int timerID)
{
    if (timerID == ownWriteGuardTimer)
    {
        stopTimer (ownWriteGuardTimer);
        ownWritePending = false;
    }
}
