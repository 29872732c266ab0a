#pragma once

/*  Device access: the descriptor and its events, the binding of the interface's CoreAudio
    objects with their property listener and sample rate, and the detection of the interface and
    of the system's sleep and wake. */

#include "device/AudioBinding.h"
#include "device/DeviceDescriptor.h"
#include "device/DeviceDetection.h"
#include "device/PropertyListener.h"
#include "device/Registration.h"
#include "device/SampleRate.h"
#include "device/SystemPower.h"
