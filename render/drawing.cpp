#include "drawing.h"
#include "gfx.h"

// Brushes and the path entry points live with the drawing attributes.
ULONG DrvGetGlyphMode(DHPDEV dhpdev, FONTOBJ*) {
    NVDevData(dhpdev);
    return 1;
}
