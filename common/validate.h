// Bringing a devmode and a device-property record into agreement with the
// model, the installed options and the form base. Validation never fails:
// each out-of-range or unoffered value is replaced by a default.
#pragma once
#include <windows.h>
#include "devmode.h"
#include "formbase.h"
#include "property.h"
#include "resources.h"

void NVValidateProperty(HMODULE module, const NVModelInfo* model, NVDeviceProperty* prop, HANDLE printer,
                        const NVFormBase* fb);
void NVLocValidateProperty(const NVModelInfo* model, NVDeviceProperty* prop, const NVFormBase* fb);
void NVValidateOPSList(const NVModelInfo* model, NVDeviceProperty* prop);
void NVValidateOFCList(const NVModelInfo* model, NVDeviceProperty* prop);
void NVValidateMemory(const NVModelInfo* model, NVDeviceProperty* prop);
BOOL NVSupportSource(const NVModelInfo* model, WORD sourceId, const NVDeviceProperty* prop);
void NVValidateSource(const NVModelInfo* model, DEVMODEW* dm, const NVDeviceProperty* prop);

// The whole devmode (public and private part) in a fixed order; the form
// base's user-defined row may be rewritten on the way. spare is not read.
void NVValidateDevMode(HMODULE module, const NVModelInfo* model, DEVMODEW* dm, const NVDeviceProperty* prop,
                       HANDLE printer, NVFormBase* fb, const void* spare);
void NVLocValidateDevMode(const NVModelInfo* model, DEVMODEW* dm, const NVDeviceProperty* prop, HANDLE printer,
                          const NVFormBase* fb);
void NVValidateResolution(const NVModelInfo* model, DEVMODEW* dm);
void NVValidatePaper(HMODULE module, const NVModelInfo* model, DEVMODEW* dm, NVFormBase* fb);
void NVValidateZoom(const NVModelInfo* model, DEVMODEW* dm, const NVFormBase* fb);
// 1 when the form base lists the paper (ids 256 and from 1000 always);
// skipZoomOnly passes over rows offered through zooming only.
BOOL NVSupportPaper(WORD paperId, const NVFormBase* fb, BOOL skipZoomOnly);
void NVValidatePaperKind(const NVModelInfo* model, DEVMODEW* dm);
void NVValidateOutputTray(const NVModelInfo* model, DEVMODEW* dm, const NVDeviceProperty* prop);
void NVValidateStampMark(const NVModelInfo* model, DEVMODEW* dm);
void NVLocValidateStampMark(const NVModelInfo* model, NVStampMark* mark);
