// The sample page of delvo print --sample is drawn by sections, each in a
// file of its own (cmd_print_sample*.cpp), in the order of their numbers.
#pragma once
#include <windows.h>

struct DelvoSampleSection {
    // draw gets the DC and the device resolution in dots per inch.
    DelvoSampleSection(int order, void (*draw)(HDC dc, int dpi));
};

// Draws every section, in order.
void DelvoDrawSamplePage(HDC dc);
