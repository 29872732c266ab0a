#pragma once

#include <functional>
#include <string_view>

/** Walks the text of a settings file without building it up in memory, the way JUCE's XML
    reader would walk it, and tells whether that reader can take it safely: a single PROPERTIES
    element, well formed, nested at most a few levels deep (the reader recurses once per
    level and a deep file overflows its stack), with no processing instruction after the
    declaration (the reader loops forever on one inside an element). Each VALUE element directly
    inside PROPERTIES that closes itself is handed to the callback with its name attribute, as
    written, and its whole text. The text must be valid UTF-8. */
bool walkSettingsText (std::string_view text,
                       const std::function<void (std::string_view name, std::string_view element)>& onValue);
