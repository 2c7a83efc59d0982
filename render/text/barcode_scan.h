// Test helper: the barcode symbols a scanner reads from a grey raster, for the
// tests that check what the driver's bars scan as. Header-only; the tests that
// include it link zbar and are built only where it is found.
#pragma once
#include <zbar.h>

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace barscan {

using Symbol = std::pair<std::string, std::string>;  // zbar's symbology name, data

// Every symbol zbar finds in a raster of 8 bits a pixel (0 black, 255 white),
// rows of width.
inline std::set<Symbol> Scan(long width, long height, const std::vector<uint8_t>& grey) {
    using namespace zbar;  // the C interface, declared in the namespace under C++
    std::set<Symbol> found;
    zbar_image_scanner_t* scanner = zbar_image_scanner_create();
    zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 1);
    // UPC-A on its own (else read as an EAN-13 with a leading 0); Codabar is off by default
    zbar_image_scanner_set_config(scanner, ZBAR_UPCA, ZBAR_CFG_ENABLE, 1);
    zbar_image_scanner_set_config(scanner, ZBAR_CODABAR, ZBAR_CFG_ENABLE, 1);
    zbar_image_t* image = zbar_image_create();
    zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(image, unsigned(width), unsigned(height));
    zbar_image_set_data(image, grey.data(), grey.size(), nullptr);
    if (zbar_scan_image(scanner, image) > 0)
        for (const zbar_symbol_t* s = zbar_image_first_symbol(image); s; s = zbar_symbol_next(s))
            found.insert({zbar_get_symbol_name(zbar_symbol_get_type(s)), zbar_symbol_get_data(s)});
    zbar_image_destroy(image);
    zbar_image_scanner_destroy(scanner);
    return found;
}

// Any raster with width, height and grey (a composed page, the journal's picture).
template <class Raster>
std::set<Symbol> Scan(const Raster& r) {
    return Scan(long(r.width), long(r.height), r.grey);
}

}  // namespace barscan
