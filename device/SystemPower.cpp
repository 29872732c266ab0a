/*
 * Translates the system's power messages into panel events and answers those that wait for
 * permission, using the root_port obtained at registration.
 */
#include "device/SystemPower.h"

#include "device/DeviceDescriptor.h"
#include "device/DeviceDetection.h"

void MySleepCallBack (void* refCon, io_service_t, natural_t messageType, void* messageArgument)
{
    const auto& descriptor = *static_cast<const DeviceDescriptor*> (refCon);
    // The argument carries a number, not an address; IOAllowPowerChange needs it back to match the
    // answer to the request.
    const auto requestId = (std::intptr_t) messageArgument;

    switch (messageType)
    {
        case kIOMessageCanSystemSleep:
            IOAllowPowerChange (root_port, requestId);
            break;
        case kIOMessageSystemWillSleep:
            // The callback runs synchronously, so the panel finishes its work before sleep is
            // allowed on the next line.
            sendDeviceEvent (descriptor, SystemWillSleep);
            IOAllowPowerChange (root_port, requestId);
            break;
        case kIOMessageSystemWillPowerOn:
            sendDeviceEvent (descriptor, SystemWillPowerOn);
            break;
        case kIOMessageSystemHasPoweredOn:
            sendDeviceEvent (descriptor, SystemHasPoweredOn);
            break;
        default:
            break;
    }
}
