// The simulator protocol's decoders, fed whatever a confused or hostile client might send: a
// message either fails to decode or decodes to one that encodes back to a stable form.
#include "machines/simulator-link/HwProtocol.h"

#include <cstdlib>

namespace
{
template <typename Message, typename Decoder>
void checkRoundTrip (const std::string& payload, Decoder decode)
{
    const auto message = decode (payload);

    if (! message.has_value())
        return;

    const auto encoded = platform::encode (*message);
    const auto again = decode (encoded);

    if (! again.has_value() || platform::encode (*again) != encoded)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const std::string payload (reinterpret_cast<const char*> (data), size);

    checkRoundTrip<platform::Request> (payload, platform::decodeRequest);
    checkRoundTrip<platform::Reply> (payload, platform::decodeReply);
    checkRoundTrip<platform::Event> (payload, platform::decodeEvent);
    return 0;
}
