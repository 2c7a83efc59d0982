// The device-font resources of the models, generated from free fonts by
// tools/fontgen (model_fonts_data.cpp): device-font directories (519),
// device-font metrics (520), code translation tables (521) and the prebuilt
// engine metrics (522).
#pragma once
#include <span>
#include <windows.h>

struct NVFontResource {
    WORD type;
    WORD id;
    const BYTE* data;
    DWORD size;
};

std::span<const NVFontResource> NVFontResources();
