/*
 * Goes through XML text once from front to back, with no more state than a position, a stack of
 * open element names and two flags, and gives up at the first thing out of place. The main loop
 * looks for the next '<' and judges the text before it, then the markup is told apart by its
 * opening characters, and start and end tags push and pop the stack. Names and elements are views
 * into the caller's text. Values are handed over during the walk, before a later error can turn
 * the result to false, so a caller must wait for the result before relying on them.
 */
#include "state/SettingsFileLayout.h"

#include <utility>
#include <vector>

namespace
{
// The panel writes PROPERTIES > VALUE; JUCE's format can hold a value that is XML itself.
constexpr std::size_t deepestNesting = 16;

bool isWhitespace (char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool isNameCharacter (char c)
{
    // Bytes of characters beyond ASCII count as letters, as the reader's own test does.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == ':' || c == '.' || (unsigned char) c >= 0x80;
}

// Good for one run, since nothing resets its state. It keeps a view and a reference, so the text
// and the callback must outlive it.
class Walk final
{
public:
    using Callback = std::function<void (std::string_view, std::string_view)>;

    Walk (std::string_view textToWalk, const Callback& callback) :
        text (textToWalk), onValue (callback) {}

    bool run()
    {
        for (;;)
        {
            // Without another '<' this is npos, and substr then takes all the text that is left.
            const auto bracket = text.find ('<', position);

            // Outside the root only white space; inside it, text the reader keeps as text.
            if (open.empty() && ! isAllWhitespace (text.substr (position, bracket - position)))
                return false;

            // Every element must be closed by the end, and there must have been one: empty text is
            // refused.
            if (bracket == std::string_view::npos)
                return open.empty() && rootSeen;

            position = bracket;

            if (! readMarkup())
                return false;
        }
    }

private:
    bool readMarkup()
    {
        // Only the declaration may be a processing instruction, before anything else.
        const auto first = ! std::exchange (anythingSeen, true);

        if (startsWith ("<?"))
            return first && skipPast ("?>");

        if (startsWith ("<!--"))
            return skipPast ("-->");

        if (startsWith ("<![CDATA["))
            return ! open.empty() && skipPast ("]]>");

        // Must follow the tests for comments and CDATA, which also start with "<!"; what remains,
        // such as a DOCTYPE, is refused.
        if (startsWith ("<!"))
            return false;

        if (startsWith ("</"))
            return readEndTag();

        return readStartTag();
    }

    bool readEndTag()
    {
        position += 2;
        const auto name = readName();
        skipWhitespace();

        if (open.empty() || open.back() != name || ! skipCharacter ('>'))
            return false;

        open.pop_back();
        return true;
    }

    bool readStartTag()
    {
        // Points at the '<', so that the callback gets the element from its first character.
        const auto start = position++;
        const auto name = readName();

        if (name.empty() || (open.empty() && (rootSeen || name != "PROPERTIES")))
            return false;

        std::string_view nameAttribute;
        bool closesItself = false;

        if (! readAttributes (nameAttribute, closesItself))
            return false;

        rootSeen = true;

        // The element itself is not on the stack yet, so a size of 1 means its parent is
        // PROPERTIES. The position is already past "/>", which makes the text whole, as in <VALUE
        // name="mute1" val="true"/>.
        if (open.size() == 1 && closesItself && name == "VALUE")
            onValue (nameAttribute, text.substr (start, position - start));

        if (! closesItself)
            open.push_back (name);

        // PROPERTIES counts as the first level: a 16th open element passes, a 17th ends the walk.
        return open.size() <= deepestNesting;
    }

    bool readAttributes (std::string_view& nameAttribute, bool& closesItself)
    {
        for (;;)
        {
            skipWhitespace();

            if (startsWith ("/>"))
            {
                position += 2;
                closesItself = true;
                return true;
            }

            if (skipCharacter ('>'))
                return true;

            const auto attribute = readName();
            skipWhitespace();

            if (attribute.empty() || ! skipCharacter ('='))
                return false;

            skipWhitespace();

            if (position >= text.size() || (text[position] != '"' && text[position] != '\''))
                return false;

            // Looks for the same kind of quote that opened the value. Everything between is passed
            // over, so a '<' or '>' inside a value is never taken for markup.
            const auto closingQuote = text.find (text[position], position + 1);

            if (closingQuote == std::string_view::npos)
                return false;

            if (attribute == "name")
                nameAttribute = text.substr (position + 1, closingQuote - position - 1);

            position = closingQuote + 1;
        }
    }

    std::string_view readName()
    {
        const auto start = position;

        while (position < text.size() && isNameCharacter (text[position]))
            ++position;

        return text.substr (start, position - start);
    }

    // Near the end of the text substr returns fewer characters, which simply do not match.
    bool startsWith (std::string_view prefix) const { return text.substr (position, prefix.size()) == prefix; }

    bool skipPast (std::string_view marker)
    {
        const auto found = text.find (marker, position);

        if (found == std::string_view::npos)
            return false;

        position = found + marker.size();
        return true;
    }

    bool skipCharacter (char c)
    {
        if (position >= text.size() || text[position] != c)
            return false;

        ++position;
        return true;
    }

    void skipWhitespace()
    {
        while (position < text.size() && isWhitespace (text[position]))
            ++position;
    }

    static bool isAllWhitespace (std::string_view part)
    {
        for (const auto c : part)
            if (! isWhitespace (c))
                return false;

        return true;
    }

    std::string_view text;
    const Callback& onValue;
    std::size_t position = 0;
    // Innermost element last; the end tag must match that one.
    std::vector<std::string_view> open;
    bool rootSeen = false, anythingSeen = false;
};
} // namespace

bool walkSettingsText (std::string_view text,
                       const std::function<void (std::string_view name, std::string_view element)>& onValue)
{
    return Walk (text, onValue).run();
}
