/*
 * Holds the shared descriptor, zeroed at start, and drops events while its callback is null.
 */
#include "device/DeviceDescriptor.h"

DeviceDescriptor mydeviceStruct {};

void sendDeviceEvent (const DeviceDescriptor& descriptor, Quor_CallbackEvent event)
{
    if (descriptor.callback != nullptr)
        descriptor.callback (descriptor.context, nullptr, event);
}
