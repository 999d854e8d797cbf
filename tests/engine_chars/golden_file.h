// Reads the hex fixtures written by the scripts in fixtures/.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace kestrune::test {

inline std::vector<uint8_t> HexBytes(const std::string &hex) {
    std::vector<uint8_t> bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

// The next count lines of hex, joined.
inline std::vector<uint8_t> HexLines(std::istream &in, int count) {
    std::vector<uint8_t> bytes;
    std::string line;
    for (int i = 0; i < count && std::getline(in, line); ++i) {
        const std::vector<uint8_t> row = HexBytes(line);
        bytes.insert(bytes.end(), row.begin(), row.end());
    }
    return bytes;
}

inline std::string FixturePath(const char *name) {
    return std::string(KESTRUNE_ENGINE_CHARS_FIXTURES) + "/" + name;
}

} // namespace kestrune::test
