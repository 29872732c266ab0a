#pragma once

#include <cstdint>

/** The device events sent to the panel. 4 is not used. */
enum Quor_CallbackEvent : std::int32_t
{
    DeviceArrived = 1,
    DeviceRemoved = 2,
    DevicePropertyChanged = 3,
    SystemWillSleep = 5,
    SystemWillPowerOn = 6,
    SystemHasPoweredOn = 7
};

/** The panel's event function; the data argument is always null. It may be called on any thread. */
using DeviceEventCallback = void (*) (void* context, void* data, Quor_CallbackEvent event);

/** The interface's identity and the panel's event function, filled once by the panel before the
    registrations; every registration gets the address of the one instance as its context. */
struct DeviceDescriptor
{
    void* context;
    std::int32_t vendorId;
    std::int32_t productId;
    const char* productName;
    const char* deviceName;
    const char* manufacturerName;
    DeviceEventCallback callback;
};

extern DeviceDescriptor mydeviceStruct;

/** The Pelvano's USB identity. */
constexpr std::int32_t pelvanoVendorId = 0x2F1A;
constexpr std::int32_t pelvanoProductId = 0x0108;

/** Hands the event to the descriptor's callback with its context and no data. */
void sendDeviceEvent (const DeviceDescriptor& descriptor, Quor_CallbackEvent event);
