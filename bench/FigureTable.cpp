/*
 * Formats measured figures as Markdown table rows and prints them in the order they were added,
 * without a header row. Whether a target was met is decided by the caller; the ratio to the
 * reference is worked out here.
 */
#include "FigureTable.h"

#include <cmath>
#include <iomanip>
#include <iostream>
#include <sstream>

namespace
{
std::string formatRatio (const Figure& figure)
{
    // A zero reference would give an infinite or undefined ratio, so it gets a dash like a missing
    // one.
    if (! figure.reference.has_value() || *figure.reference == 0.0)
        return "—";

    return formatNumber (figure.value / *figure.reference) + "×";
}

std::string formatReference (const Figure& figure)
{
    if (! figure.reference.has_value())
        return "—";

    return formatNumber (*figure.reference) + " " + figure.unit + " (" + figure.referenceName + ")";
}
} // namespace

std::string formatNumber (double value)
{
    const auto magnitude = std::abs (value);
    // Chosen by magnitude, so negatives match: 250.4 gives 250, 2.5 gives 2.50 and 0.05 gives
    // 0.0500.
    const auto decimals = magnitude >= 100.0 ? 0 : (magnitude >= 1.0 ? 2 : 4);
    std::ostringstream text;
    text << std::fixed << std::setprecision (decimals) << value;
    return text.str();
}

void FigureTable::add (Figure figure)
{
    figures.push_back (std::move (figure));
}

void FigureTable::print() const
{
    for (const auto& figure : figures)
    {
        const auto note = figure.note.empty() ? std::string() : " (" + figure.note + ")";
        const auto row = "| " + figure.name + " | " + formatNumber (figure.value) + " " + figure.unit + " | " + formatReference (figure) + " | " + formatRatio (figure) + " | " + figure.target + " | " + (figure.met ? "met" : "missed") + note + " |";
        std::cout << row << std::endl;
    }
}
