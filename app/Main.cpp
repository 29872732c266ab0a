/*
 * Gives the program its entry point, which runs PelvanoApplication under JUCE.
 */
#include "app/PelvanoApplication.h"

START_JUCE_APPLICATION (PelvanoApplication)
