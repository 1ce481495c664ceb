// For tests: PCL soft fonts built byte by byte, a font header and its
// characters, and two glyphs to draw with them.
#pragma once

#include <string>
#include <vector>

namespace tf::testing {

inline std::string be16(int v) { return {static_cast<char>((v >> 8) & 0xFF), static_cast<char>(v & 0xFF)}; }

// A fixed-pitch bitmap font header: cell 10 x 20 dots, baseline 16, pitch in
// dots.
inline std::string fontHeader(int id, int pitchDots = 10) {
  std::string h(64, '\0');
  h.replace(0, 2, be16(64));
  h[2] = 0;  // bitmap
  h[3] = 2;  // 8-bit font
  h.replace(6, 2, be16(16));
  h.replace(8, 2, be16(10));
  h.replace(10, 2, be16(20));
  h[13] = 0;                    // fixed pitch
  h.replace(14, 2, be16(341));  // 10U
  h.replace(16, 2, be16(pitchDots * 4));
  h.replace(18, 2, be16(80));
  return "\x1b*c" + std::to_string(id) + "D\x1b)s64W" + h;
}

// A character of rows (one string of '#' and '.' per row), its top-left
// corner at left, top from the reference point.
inline std::string character(int code, const std::vector<std::string>& rows, int left = 1, int top = 14) {
  const int width = static_cast<int>(rows[0].size()), height = static_cast<int>(rows.size());
  std::string d = std::string("\x04\x00\x0e\x01\x00\x00", 6) + be16(left) + be16(top) + be16(width) +
                  be16(height) + be16(40);
  for (const std::string& row : rows) {
    std::string bytes((width + 7) / 8, '\0');
    for (int x = 0; x < width; ++x) {
      if (row[static_cast<size_t>(x)] == '#')
        bytes[static_cast<size_t>(x / 8)] |= static_cast<char>(0x80 >> (x % 8));
    }
    d += bytes;
  }
  return "\x1b*c" + std::to_string(code) + "E\x1b(s" + std::to_string(d.size()) + "W" + d;
}

inline const std::vector<std::string> kGlyphA = {
    "..##..", ".#..#.", "#....#", "######", "#....#", "#....#", "##..##",
};
inline const std::vector<std::string> kGlyphB = {
    "#####.", "#....#", "#####.", "#....#", "#....#", "#####.", "......",
};

}  // namespace tf::testing
