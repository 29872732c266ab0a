#pragma once

/** Makes the power, HID and USB registrations with `mydeviceStruct` as context. Called once, on
    the message thread, after the panel has filled the descriptor; the registrations last until
    the process ends. A Pelvano already plugged in is reported once the message loop runs. */
void registerDeviceCallbacks();
