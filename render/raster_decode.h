// Finds the raster images in a printer byte stream and expands them with the
// reference decoders, so that a page's raster can be checked and saved.
#pragma once
#include <string>
#include <vector>
#include <windows.h>

struct NVDECODEDIMAGE {
    int mode = 0;          // 0 uncompressed, 3, 4, 5; 8 grey uncompressed, 9 grey coded
    DWORD width = 0, height = 0;
    int bpp = 1;
    size_t cbData = 0;     // bytes of image data in the stream
    bool expanded = false; // pixels hold the image
    std::vector<BYTE> pixels;  // 1 bpp: rows of (width + 7) / 8 bytes; 8 bpp: rows of width bytes
};

std::vector<NVDECODEDIMAGE> NVExpandImages(const std::string& stream);

// What a page's stream puts on the paper, in stream order: 1-bpp raster
// images and download characters with their top-left at the current
// position (absolute X and Y, relative H and V moves), and filled
// rectangles. Characters are those the stream defined before it prints them.
struct NVPAGEMARK {
    enum Kind { IMAGE, CHARACTER, RECTANGLE } kind = IMAGE;
    LONG x = 0, y = 0;         // top-left of an image or character
    NVDECODEDIMAGE image;      // its bitmap (1 bpp)
    RECTL rect{};              // a rectangle's edges
    bool white = false;        // a rectangle filled white (the pen set to white before it)
};
std::vector<NVPAGEMARK> NVPageMarks(const std::string& stream);

// The image as a PBM (1 bpp) or PGM (8 bpp) picture; empty when not expanded.
std::string NVImageToNetpbm(const NVDECODEDIMAGE& img);
