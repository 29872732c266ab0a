/*
 * Stands in for an audio graph and its volume control with state held in memory. The queries
 * answer from public fields that a test fills in directly, and they ignore which card is asked
 * about. Requests to set a rate are only logged, while forceRate and changeVolume alter the state
 * and then notify the registered listener, so one must be set before either is called.
 */
#pragma once

#include "machines/linux/AudioGraph.h"

#include <atomic>
#include <mutex>
#include <utility>

/** A software volume as a graph keeps one on a card's node: eight channels from -96 to 0 dB. */
class ScriptedVolume final : public platform::OutputVolume
{
public:
    std::uint32_t getChannelCount() const override { return 8; }
    Range getRange() const override { return { -96.0f, 0.0f }; }

    std::optional<float> getDb (std::uint32_t channel) override
    {
        const std::lock_guard<std::mutex> guard (lock);
        return decibels.at (channel);
    }

    Write setDb (std::uint32_t channel, float value) override
    {
        const std::lock_guard<std::mutex> guard (lock);
        /* The exchange stores the value and yields the old one in a single step. On a fresh
           volume, writing -6 gives unchanged, and writing -12 gives changed once, then unchanged.
           Values are not clamped to getRange, and a channel of 8 or more makes at() throw. */
        return std::exchange (decibels.at (channel), value) != value ? Write::changed : Write::unchanged;
    }

    std::optional<bool> getMute() override { return muted; }

    Write setMute (bool value) override
    {
        return muted.exchange (value) != value ? Write::changed : Write::unchanged;
    }

    std::mutex lock;
    std::vector<float> decibels = std::vector<float> (8, -6.0f);
    std::atomic<bool> muted { false };
};

/** A graph as the machine sees one through its seam: a rate it drives the cards at, the rates
    it takes, a software volume, and what the cards play. */
class ScriptedGraph final : public platform::AudioGraph
{
public:
    void setListener (Listener* listenerToUse) override
    {
        const std::lock_guard<std::mutex> guard (lock);
        listener = listenerToUse;
    }

    std::optional<double> getRate (const platform::AlsaCardIdentity&) override
    {
        const std::lock_guard<std::mutex> guard (lock);
        return rate;
    }

    bool setRate (const platform::AlsaCardIdentity& card, double newRate) override
    {
        const std::lock_guard<std::mutex> guard (lock);
        /* The request is logged even when refused, and rate stays as it was, so getRate does not
           follow it. Only 96000 is accepted. */
        ratesAsked.push_back ({ card.uid, newRate });
        return newRate == 96000.0;
    }

    bool isAwaitingSinkOf (const platform::AlsaCardIdentity&) override
    {
        const std::lock_guard<std::mutex> guard (lock);
        return awaitingSink;
    }

    std::shared_ptr<platform::OutputVolume> getSoftwareVolume (const platform::AlsaCardIdentity&) override
    {
        const std::lock_guard<std::mutex> guard (lock);
        return softwareVolume;
    }

    std::optional<std::vector<float>> getPeaks (const platform::AlsaCardIdentity&) override
    {
        const std::lock_guard<std::mutex> guard (lock);
        return peaks;
    }

    /** Another program forces the graph's rate. */
    void forceRate (const std::string& uid, double newRate)
    {
        Listener* toTell = nullptr;

        {
            const std::lock_guard<std::mutex> guard (lock);
            rate = newRate;
            toTell = listener;
        }

        /* Called after the lock is released, because a listener that calls getRate from here would
           otherwise block on the same non-recursive mutex. */
        toTell->graphRateChanged (uid);
    }

    /** Another program changes a channel of the software volume. */
    void changeVolume (const std::string& uid, std::uint32_t channel, float decibels)
    {
        softwareVolume->setDb (channel, decibels);
        Listener* toTell = nullptr;

        {
            const std::lock_guard<std::mutex> guard (lock);
            toTell = listener;
        }

        /* The new level is already stored, so a listener reading it back sees it. The call comes
           even if the level did not change. */
        toTell->graphVolumeChanged (uid, channel);
    }

    std::mutex lock;
    Listener* listener = nullptr;
    /* Empty until a test or forceRate sets it. */
    std::optional<double> rate;
    bool awaitingSink = false;
    std::vector<std::pair<std::string, double>> ratesAsked;
    std::optional<std::vector<float>> peaks;
    std::shared_ptr<ScriptedVolume> softwareVolume;
};
