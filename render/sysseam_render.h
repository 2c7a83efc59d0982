// The rendering core's part of the system seam (see common/sysseam.h): the
// driver image as a resource module and the link to the spool side. The
// base side (sysseam_base_render.cpp, gfx351) finds its module through the
// spooler and calls its in-process spool side; the engine side
// (nt40/ksysseam.cpp, gfx40k) loads its image through the engine and has no
// spool side to call: the spooler calls spl40 around the driver's calls and
// every channel block goes out through the engine's printer write.
#pragma once
#include <windows.h>
#include "channel.h"

// The image the device instance reads its resources from. The NT 3.51
// engine hands DrvEnablePDEV the printer's data file as its ninth argument,
// the NT 4.0 engine its device handle (engineArg).
HMODULE NVLoadModule(HANDLE hPrinter, LPWSTR engineArg);
void NVFreeModule(HMODULE module);

// TRUE in the kernel-mode image: no journal surface, banding of its own,
// line drawing hooked.
BOOL NVKernelImage();

// Where a channel's blocks go (its writer and the writer's context).
void NVSysChnlInit(NVCHNL* ch);
// The spool side at the document and page boundaries the driver sees.
void NVSysSplStartDoc(NVCHNL* ch, DWORD jobId, BOOL reset);
void NVSysSplStartPage(NVCHNL* ch);
void NVSysSplEndPage(NVCHNL* ch);
void NVSysSplEndDoc(NVCHNL* ch);
