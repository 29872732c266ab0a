#include "machines/linux/MixerWatch.h"

#include <cerrno>

namespace platform
{
namespace
{
constexpr int retryAfterErrorMs = 100;
}

MixerWatch::MixerWatch() :
    thread ([this]
            { run(); })
{
}

MixerWatch::~MixerWatch()
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        stopping = true;
    }

    wake.raise();
    thread.join();
}

void MixerWatch::watch (std::vector<std::shared_ptr<CardMixer>> mixersToWatch)
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        mixers = std::move (mixersToWatch);
    }

    wake.raise();
}

void MixerWatch::run()
{
    for (;;)
    {
        std::vector<std::shared_ptr<CardMixer>> watched;

        {
            const std::lock_guard<std::mutex> guard (lock);

            if (stopping)
                return;

            watched = mixers;
        }

        // The wake signal first, then each mixer's descriptors in a run of their own.
        std::vector<pollfd> descriptors { { wake.getDescriptor(), POLLIN, 0 } };
        std::vector<std::pair<size_t, size_t>> runs;

        for (const auto& mixer : watched)
        {
            const auto own = mixer->getPollDescriptors();
            runs.emplace_back (descriptors.size(), own.size());
            descriptors.insert (descriptors.end(), own.begin(), own.end());
        }

        if (::poll (descriptors.data(), (nfds_t) descriptors.size(), -1) < 0)
        {
            // A failed poll (out of memory, too many descriptors for the moment) is tried again,
            // a little later, waiting only for the wake signal meanwhile.
            if (errno != EINTR)
                ::poll (descriptors.data(), 1, retryAfterErrorMs);

            continue;
        }

        if (descriptors.front().revents != 0)
        {
            wake.clear();
            continue;
        }

        for (size_t i = 0; i < watched.size(); ++i)
        {
            const auto [first, count] = runs[i];
            std::vector<pollfd> own (descriptors.begin() + (std::ptrdiff_t) first, descriptors.begin() + (std::ptrdiff_t) (first + count));
            auto any = false;

            for (const auto& descriptor : own)
                any = any || descriptor.revents != 0;

            if (any)
                watched[i]->takeEvents (own);
        }
    }
}
} // namespace platform
