// Moving devmodes and device properties written by older releases of this
// driver into the current layouts. Versions are dmDriverVersion numbers
// (major x 256 + minor, the minor in decimal hundredths).
#pragma once
#include <windows.h>
#include "devmode.h"
#include "property.h"

// Moves a marked devmode of an older version into the working devmode and
// gives the working devmode this generation's header; 1 always. In the NT
// 4.0 generation, devmodes of its own line (versions below 4.00) follow
// that line's table, the first four layouts included. Reads no
// byte of the old devmode beyond its dmSize + dmDriverExtra: a field the old
// devmode does not hold keeps the working value. An unlisted version
// changes nothing.
BOOL NVMergeOldDevmode(DEVMODEW* work, const DEVMODEW* old);

// 1 when NVMergeOldDevmode moves devmodes of this version.
BOOL NVIsMigratableDevmodeVersion(WORD version);

// The move tables, one per group of old layouts.
void _MergeFrom230(DEVMODEW* work, const DEVMODEW* old);
void _MergeFrom240_255(DEVMODEW* work, const DEVMODEW* old);
void _MergeFrom300_305(DEVMODEW* work, const DEVMODEW* old);
void _MergeFrom310(DEVMODEW* work, const DEVMODEW* old);
void _MergeFrom320(DEVMODEW* work, const DEVMODEW* old);

// Moves the 24-byte layout block (private offset 1044) of an old devmode of
// the given version; oldBytes is how much of the old block is readable.
BOOL NVLocMergeOldDevmode(WORD oldVersion, BYTE* newBlock, const BYTE* oldBlock, DWORD oldBytes);
// The 22-byte layout block of the versions before 0x600.
void _LocMergeFrom200_255(BYTE* newBlock, const BYTE* oldBlock, DWORD oldBytes);

// Takes a stored device property of a listed version into out: 1 when it
// was taken (a stored value shorter than the record fills the rest with
// zeros), 0 for a version whose record is not ours to take, so that the
// caller builds the default property instead. out is untouched on 0. In the
// NT 4.0 generation the NT 4.0 line's table applies: a 728-byte record and
// the versions of the two first layouts are moved field by field, never
// reading past the stored size.
BOOL NVMergeOldProperty(NVDeviceProperty* out, const BYTE* stored, DWORD storedSize);
