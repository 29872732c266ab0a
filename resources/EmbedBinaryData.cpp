// Turns files into a C++ source of QUORBIN byte arrays, one per file, named after the file's stem.
// Usage: EmbedBinaryData <output.cpp> <file>...
//
// The bytes are written as string literals of octal escapes: unlike a brace list of numbers this
// compiles the same whether char is signed or not, and it keeps big images quick to compile.
// The literal's terminating zero is not counted in the size.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
constexpr std::size_t bytesPerLine = 64;

std::vector<unsigned char> readFile (const std::filesystem::path& path)
{
    std::ifstream in (path, std::ios::binary);

    if (! in)
        throw std::runtime_error ("cannot read " + path.string());

    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}

bool canStandForItself (unsigned char byte)
{
    // '?' is escaped too, so no two of them can ever form a trigraph.
    return byte >= 0x20 && byte < 0x7f && byte != '\\' && byte != '"' && byte != '?';
}

void writeLiteral (std::ostream& out, const std::vector<unsigned char>& bytes)
{
    for (std::size_t start = 0; start < bytes.size(); start += bytesPerLine)
    {
        out << "    \"";

        for (std::size_t i = start; i < std::min (bytes.size(), start + bytesPerLine); ++i)
        {
            if (canStandForItself (bytes[i]))
            {
                out << static_cast<char> (bytes[i]);
            }
            else
            {
                char escape[8];
                std::snprintf (escape, sizeof (escape), "\\%03o", static_cast<unsigned> (bytes[i]));
                out << escape;
            }
        }

        out << "\"\n";
    }

    if (bytes.empty())
        out << "    \"\"\n";
}

void writeResource (std::ostream& out, const std::filesystem::path& path)
{
    const auto name = path.stem().string();
    const auto bytes = readFile (path);

    out << "const char " << name << "[] =\n";
    writeLiteral (out, bytes);
    out << ";\n\nconst int " << name << "Size = " << bytes.size() << ";\n\n";
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc < 3)
    {
        std::cerr << "usage: EmbedBinaryData <output.cpp> <file>...\n";
        return 2;
    }

    try
    {
        std::ofstream out (argv[1], std::ios::binary | std::ios::trunc);

        out << "// Written by EmbedBinaryData at build time from the generated artwork.\n\n"
            << "#include \"resources/QuorBinaryData.h\"\n\n"
            << "namespace QUORBIN\n{\n\n";

        for (int i = 2; i < argc; ++i)
            writeResource (out, argv[i]);

        out << "}\n";

        if (! out)
            throw std::runtime_error (std::string ("cannot write ") + argv[1]);
    }
    catch (const std::exception& e)
    {
        std::cerr << "EmbedBinaryData: " << e.what() << '\n';
        return 1;
    }

    return 0;
}
