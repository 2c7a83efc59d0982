// The system colours of the classic scheme, and the display's settings.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include "windows.h"
#include "win/syscolor.h"

namespace {

// Bits per pixel stored by DelvoSetDisplay. A value of 0 or less counts as unset, so
// DelvoDisplayBitsPerPixel falls back to DELVO_DISPLAY_BPP and then to 8.
std::atomic<int> g_bpp{0};
// Screen size stored by DelvoSetScreenSize, which sets both or neither. A 0 sends the getters to
// DELVO_SCREEN and then to 1024 by 768.
std::atomic<int> g_screenW{0}, g_screenH{0};

// DELVO_SCREEN "WIDTHxHEIGHT": index 0 the width, 1 the height; 0 when unset or bad.
int ScreenFromEnv(int index) {
    const char* v = std::getenv("DELVO_SCREEN");
    int w = 0, h = 0;
    // Both numbers must parse and lie in 1..32767, or the whole setting counts as unset. "800x600"
    // gives 800 for index 0 and 600 for index 1, while "800x0" or "800" gives 0 for both.
    if (!v || std::sscanf(v, "%dx%d", &w, &h) != 2 || w < 1 || h < 1 || w > 32767 || h > 32767) return 0;
    return index == 0 ? w : h;
}
// -1 means unset, since DelvoSetDisplay stores only 0 or 1.
std::atomic<int> g_palette{-1};

int FromEnv(const char* name, int def) {
    const char* v = std::getenv(name);
    // An unset or empty variable yields the default. Any other text goes through atoi, so a value
    // that is not a number reads as 0.
    return v && *v ? std::atoi(v) : def;
}

}  // namespace

WINBASEAPI DWORD WINAPI GetSysColor(int index) {
    // An index not listed here returns 0, the same value as black.
    switch (index) {
    case COLOR_SCROLLBAR: return RGB(192, 192, 192);
    case COLOR_BACKGROUND: return RGB(0, 128, 128);
    case COLOR_ACTIVECAPTION: return RGB(0, 0, 128);
    case COLOR_INACTIVECAPTION: return RGB(128, 128, 128);
    case COLOR_MENU: return RGB(192, 192, 192);
    case COLOR_WINDOW: return RGB(255, 255, 255);
    case COLOR_WINDOWFRAME: return RGB(0, 0, 0);
    case COLOR_MENUTEXT: return RGB(0, 0, 0);
    case COLOR_WINDOWTEXT: return RGB(0, 0, 0);
    case COLOR_CAPTIONTEXT: return RGB(255, 255, 255);
    case COLOR_BTNFACE: return RGB(192, 192, 192);
    case COLOR_BTNSHADOW: return RGB(128, 128, 128);
    case COLOR_GRAYTEXT: return RGB(128, 128, 128);
    case COLOR_BTNTEXT: return RGB(0, 0, 0);
    case COLOR_BTNHIGHLIGHT: return RGB(255, 255, 255);
    case COLOR_3DDKSHADOW: return RGB(0, 0, 0);
    case COLOR_3DLIGHT: return RGB(223, 223, 223);
    default: return 0;
    }
}

WINBASEAPI int DelvoDisplayBitsPerPixel(void) {
    int v = g_bpp.load();
    return v > 0 ? v : FromEnv("DELVO_DISPLAY_BPP", 8);
}

WINBASEAPI BOOL DelvoDisplayHasPalette(void) {
    int v = g_palette.load();
    return (v >= 0 ? v : FromEnv("DELVO_DISPLAY_PALETTE", 1)) != 0;
}

WINBASEAPI void DelvoSetDisplay(int bitsPerPixel, BOOL palette) {
    g_bpp = bitsPerPixel;
    g_palette = palette ? 1 : 0;
}

WINBASEAPI int DelvoScreenWidth(void) {
    int v = g_screenW.load();
    if (v <= 0) v = ScreenFromEnv(0);
    return v > 0 ? v : 1024;
}

WINBASEAPI int DelvoScreenHeight(void) {
    int v = g_screenH.load();
    if (v <= 0) v = ScreenFromEnv(1);
    return v > 0 ? v : 768;
}

WINBASEAPI void DelvoSetScreenSize(int width, int height) {
    g_screenW = width > 0 && height > 0 ? width : 0;
    g_screenH = width > 0 && height > 0 ? height : 0;
}
