#pragma once

/** Sets the interface's rate on both sides; true when both sides can be read back and agree
    (not necessarily on the rate asked for). May hold the calling thread for 300 ms. */
bool hw_setSampleRate (double rate);
