// Page-language settings of a page (duplex, orientation, origin, page end)
// and the pieces of the KWL job header.
#pragma once
#include "devdata.h"

// Writes one piece of a KWL line by its code (1 to 48). The argument is a
// string (codes 9, 11, 12), a number (31, 41, 45, 48) or the PRINTERSTATUS
// (36); other codes take none.
void NVSendKWL(NVCHNL* ch, int code, ULONG_PTR arg = 0);
void NVSendGSCommand(const NVLAYOUT* lo, const PRINTERSTATUS* ps, NVCHNL* ch, int phase);
void NVSendKWLStaple(const NVLAYOUT* lo, PRINTERSTATUS* ps, NVCHNL* ch);
void NVSendKWLOffset(const NVLAYOUT* lo, const PRINTERSTATUS* ps, NVCHNL* ch);
void NVSendKWLTermJob(const NVLAYOUT* lo, NVCHNL* ch);
void _OutputOffset(NVCHNL* ch, LPCSTR whole, LPCSTR decimal, SHORT min, SHORT max, SHORT step, SHORT value);
