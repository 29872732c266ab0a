#pragma once

#include <optional>
#include <string>
#include <vector>

/** One measured figure (its texts in UTF-8), its reference from the same run, its target and whether it was met. */
struct Figure
{
    std::string name;
    double value = 0.0;
    std::string unit;
    std::optional<double> reference;
    std::string referenceName;
    std::string target;
    bool met = false;
    std::string note;
};

/** Prints figures as a Markdown table, so that the output can go into docs/figures.md as it is. */
class FigureTable final
{
public:
    void add (Figure figure);
    void print() const;

private:
    std::vector<Figure> figures;
};

/** A number with a precision that suits its size. */
std::string formatNumber (double value);
