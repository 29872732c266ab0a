#pragma once

#include "platform/IOKit.h"

/** Reports the system's sleep and wake to the panel, and lets a sleep go ahead once the panel
    has handled it. */
void MySleepCallBack (void* refCon, io_service_t service, natural_t messageType, void* messageArgument);
