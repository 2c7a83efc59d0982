// A window's raster written as a PNG file (cairo), so that a person can look
// at what a dialog drew (see win/uigdi.h).
#include <windows.h>

#include <cairo.h>

#include <string>
#include "delvo/platform_config.h"

#include <vector>

WINBASEAPI BOOL DelvoWriteWindowPng(HWND hwnd, LPCSTR path) {
    int cx = 0, cy = 0;
    if (!path || !path[0] || !DelvoGetWindowRaster(hwnd, &cx, &cy, nullptr, 0) || cx <= 0 || cy <= 0) return FALSE;
    std::vector<COLORREF> px(size_t(cx) * size_t(cy));
    if (!DelvoGetWindowRaster(hwnd, &cx, &cy, px.data(), DWORD(px.size()))) return FALSE;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, cx, cy);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return FALSE;
    }
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < cy; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + size_t(y) * size_t(stride));
        for (int x = 0; x < cx; ++x) {
            const COLORREF c = px[size_t(y) * size_t(cx) + size_t(x)];
            row[x] = (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
        }
    }
    cairo_surface_mark_dirty(s);
    // A Linux path stays as it is; a Windows one goes through the drive map.
    const std::string out = path[0] == '/' ? std::string(path) : delvo::config::ToLinuxPath(path);
    const cairo_status_t st = cairo_surface_write_to_png(s, out.c_str());
    cairo_surface_destroy(s);
    return st == CAIRO_STATUS_SUCCESS;
}
