#pragma once

#include "platform/CoreAudio.h"

/** Reports the bound interface's property changes to the descriptor given as client data, and
    keeps both sides at the rate one of them changed to. Runs on the hardware layer's thread. */
OSStatus myAudioObjectPropertyListenerProc (AudioObjectID inObjectID, UInt32 inNumberAddresses,
                                            const AudioObjectPropertyAddress* inAddresses, void* inClientData);
