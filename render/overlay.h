// Form overlays: the rendering side's questions about the job's form, the
// device adapted to the form's command level, and the spool side that
// writes a form being created into its file or copies a form file to the
// printer.
#pragma once
#include "devdata.h"
#include "spool.h"

#define NV_OVL_ANY 65535
// 1 when the job prints over a form file with this layer (1 after the
// page's drawing, 2 before it; NV_OVL_ANY for any). A form the printer
// keeps under a number is not printed by the driver.
int NVOvlIsPrint(const FORMOVERLAY* fo, WORD placement);
// 1 when the job creates a form in this state (0 the spool side writes the
// form file, 1 the printer keeps it; NV_OVL_ANY for any).
int NVOvlIsCreate(const FORMOVERLAY* fo, WORD kind);
// 1 when the form is kept in the printer under a number.
int NVOvlIsMacro(const FORMOVERLAY* fo);

// 1 when the form's command level is the model's highest (or the model
// record cannot be read).
int NVOvlIsSameCommandLevel(DEVDATA* pdev);
// Takes the capabilities of the base model for a form of level 2 or 3; 1
// when they were replaced.
int NVOvlChangeCapabilities(DEVDATA* pdev);
// The grey colour space with black as the colour (TGX mode), or the plain
// colour space with the drawing state to be sent again.
void NVSendGreyColorSpace(DEVDATA* pdev);
void NVSendPlainColorSpace(DEVDATA* pdev);
// Colour space, tone scale and halftone again after a form was printed.
int NVOvlReinitTGX_HT(DEVDATA* pdev);
// The form of a page: the in-band request to print it, the drawing state
// set up again, and the resolution again when the form's differs.
void NVOvlPrintForm(DEVDATA* pdev);

// Spool side (UMD group 150).
LONG NVOvlFormCommand(NVSPLCTX* ctx, DWORD code, const BYTE* data, DWORD cb);
LONG NVOvlCreateStart(NVSPLCTX* ctx);
LONG NVOvlCreateEnd(NVSPLCTX* ctx);
LONG NVOvlPrintRegist(NVSPLCTX* ctx);
LONG NVOvlPrintExec(NVSPLCTX* ctx);
BOOL _MoveToCommand(HANDLE file, WORD kind);
BOOL _WriteFormFile(NVSPLCTX* ctx, LONG reg);
// Closes a form file left open and deletes a temporary copy (job end).
void NVOvlEndJob(NVSPLCTX* ctx);
