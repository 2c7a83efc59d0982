// The image conversion pipeline of job control: conversion sessions shared by
// the images of one document and transforms that convert one image in two
// passes (statistics, then converted rectangles read from registered source
// bands). Every call answers one of the IMG_* result codes below.
#pragma once
#include <cstddef>
#include <cstdint>
#include "win/types.h"

#pragma pack(push, 1)
// What the document's settings ask of the conversion.
struct ImgConvRequest {
    uint32_t size;             // 52
    uint32_t mode;             // 0 restricted set, 1 full set
    int32_t adjustmentKind;    // -1 none, 0..4 colour-adjustment preset
    int32_t filterKind;        // -1 none, 0 sharpen, 1 lighten, 2/3 screen pattern
    int32_t sharpness;         // 0, 5 or 10
    uint32_t smoothing;        // 0 or 1
    uint32_t correctionBits;   // bit 0 green, bit 1 blue, bit 2 red
    uint32_t carried[2];       // handed on, not interpreted
    uint32_t zero[4];
};
static_assert(sizeof(ImgConvRequest) == 52);
static_assert(offsetof(ImgConvRequest, adjustmentKind) == 8);
static_assert(offsetof(ImgConvRequest, correctionBits) == 24);
static_assert(offsetof(ImgConvRequest, carried) == 28);

// Size and layout of an image, a band or a rectangle.
struct ImgDescription {
    uint32_t width;
    uint32_t height;
    uint32_t bitsPerPixel;     // 24 or 32
    uint32_t format;           // low 16 bits pixel type; IMG_BOTTOM_UP
    uint32_t rowStride;        // bytes
    uint32_t reserved[3];
};
static_assert(sizeof(ImgDescription) == 32);
static_assert(offsetof(ImgDescription, format) == 12);
static_assert(offsetof(ImgDescription, rowStride) == 16);
#pragma pack(pop)

// Pixel types (low 16 bits of the format word).
enum : uint32_t {
    IMG_PIXEL_RGB = 1,     // red, green, blue bytes
    IMG_PIXEL_BGR = 2,     // blue, green, red bytes
    IMG_PIXEL_XRGB = 4,    // 4 bytes, red, green, blue in bytes 1-3
    IMG_PIXEL_BGRX = 8,    // 4 bytes, blue, green, red in bytes 0-2
    IMG_BOTTOM_UP = 0x80000,
};

enum : int32_t {
    IMG_OK = 0,
    IMG_BAD_SOURCE_TYPE = 4,
    IMG_BAD_DEST_TYPE = 6,
    IMG_NO_MEMORY = 7,
    IMG_NOT_SET_UP = 10,
    IMG_BAD_ARGUMENT = 11,
    IMG_NO_HANDLE = 12,
    IMG_NULL_POINTER = 13,
    IMG_ALREADY_DONE = 14,
    IMG_BAD_RESOLUTION = 15,
    IMG_BAD_LEVEL = 16,
    IMG_TYPES_DIFFER = 17,
    IMG_NOTHING_TO_DO = 18,
    IMG_NO_CHAIN = 19,
    IMG_NO_CONVERSION = 20,
    IMG_NO_PATTERN = 22,
    IMG_RELEASE_FAILED = -1,
};

// Resource type of the screen-pattern bitmaps in the resource module.
constexpr uint32_t IMG_PATTERN_RESOURCE_TYPE = 1001;

struct ImgSession;
struct ImgTransform;

int32_t ImgCreateSession(uint32_t conversionRequested, uint32_t enlargementAllowed,
                         const ImgConvRequest* request, ImgSession** session, HMODULE resources);
int32_t ImgDestroySession(ImgSession* session);
int32_t ImgOpenTransform(ImgSession* session, const ImgConvRequest* request, ImgTransform** transform);
int32_t ImgSetupTransform(ImgTransform* transform, uint32_t enlargementMode, const ImgDescription* source,
                          ImgDescription* destination, uint32_t* resolution, uint32_t interfaceLevel,
                          int32_t* leftMargin, int32_t* topMargin, int32_t* rightMargin, int32_t* bottomMargin,
                          int32_t* enlargementFactor, uint32_t analysisVariant, uint32_t plain);
int32_t ImgWriteSource(ImgTransform* transform, int32_t x, int32_t y, const ImgDescription* piece,
                       const void* pixels, uint32_t last);
int32_t ImgAddOutputBand(ImgTransform* transform, int32_t x, int32_t y, const ImgDescription* band,
                         const void* pixels);
int32_t ImgReadOutputRect(ImgTransform* transform, const ImgDescription* output, void* pixels, int32_t x,
                          int32_t y);
int32_t ImgReleaseOutputBands(ImgTransform* transform, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
int32_t ImgCloseTransform(ImgTransform* transform);
