#pragma once
// PNG images of 8-bit RGB pixels (rows top first, no filter, one compressed data chunk); an
// image of at most 256 colours is written with a palette.
#include <cstdint>
#include <string>

// The whole file.
std::string encodePng(int width, int height, const std::uint8_t* rgb);
// Writes the file beside its final name and renames it over, so a reader never sees half an
// image; false with the reason in error.
bool writePngFile(const std::string& path, int width, int height, const std::uint8_t* rgb, std::string* error);
