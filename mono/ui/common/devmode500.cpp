// Devmode500: header checks, conversion of callers' devmodes (with the
// migration of the older 0x100 private layout) and the correction against
// the model, the paper list and the installed options.
//
// A caller's devmode is outside input: every byte read from it lies within
// its dmSize + dmDriverExtra, whatever its version words claim.
#include "mono/ui/common/monolib.h"

namespace {

DWORD Extent(const DEVMODEW* dm)
{
    return DWORD(dm->dmSize) + dm->dmDriverExtra;
}

// Copies n bytes from source offset `from` to target offset `to` when the
// source holds them; otherwise the target keeps its bytes.
void Move(Devmode500* t, DWORD to, const BYTE* src, DWORD avail, DWORD from, DWORD n)
{
    if (from <= avail && n <= avail - from && to + n <= NV500_DEVMODE_SIZE)
        NVCopyMem((BYTE*)t + to, src + from, n);
}

void Zero(Devmode500* t, DWORD at, DWORD n)
{
    NVFillMem((BYTE*)t + at, 0, n);
}

void MigrateDevmode100(Devmode500* t, const DEVMODEW* o)
{
    const BYTE* s = (const BYTE*)o;
    const DWORD avail = Extent(o);
    Move(t, 0, s, avail, 0, 220);
    Move(t, 220, s, avail, 220, 28);
    Move(t, 256, s, avail, 248, 4);
    Move(t, 260, s, avail, 252, 22);
    Move(t, 284, s, avail, 274, 4);
    Move(t, 282, s, avail, 278, 2);
    Move(t, 288, s, avail, 280, 2);
    Move(t, 290, s, avail, 282, 2);
    Move(t, 292, s, avail, 292, 16);
    Move(t, 308, s, avail, 308, 48);   // the three colour blocks
    Move(t, 356, s, avail, 356, 6);
    Zero(t, 362, 4);
    // The old stamp is the NT generations' 286-byte record: the u16 at 6 of
    // this generation's record is new, so fields after it move by two.
    Move(t, 380, s, avail, 354, 6);
    Zero(t, 386, 2);
    Move(t, 388, s, avail, 360, 280);
    Move(t, 668, s, avail, 640, 30);
    Zero(t, 756, 2);
}

} // namespace

BOOL NVIsDevmode500(const DEVMODEW* dm)
{
    if (!dm || dm->dmSpecVersion != NV500_SPEC_VERSION || dm->dmDriverVersion != NV500_DRIVER_VERSION ||
        dm->dmSize != NV500_PUBLIC_SIZE || dm->dmDriverExtra != NV500_PRIVATE_SIZE)
        return FALSE;
    return reinterpret_cast<const Devmode500*>(dm)->priv.pvSize == NV500_PRIVATE_SIZE;
}

void NVSetDevmode500Header(DEVMODEW* dm)
{
    dm->dmSize = NV500_PUBLIC_SIZE;
    dm->dmDriverExtra = NV500_PRIVATE_SIZE;
    dm->dmSpecVersion = NV500_SPEC_VERSION;
    dm->dmDriverVersion = NV500_DRIVER_VERSION;
}

BOOL NVMigrateDevmode(Devmode500* target, const DEVMODEW* incoming)
{
    if (!target || !incoming)
        return FALSE;
    if (incoming->dmDriverVersion == NV500_OLD_DRIVER_VERSION)
        MigrateDevmode100(target, incoming);
    NVSetDevmode500Header(&target->pub);
    return TRUE;
}

BOOL NVConvertDevmode(Devmode500* target, const DEVMODEW* in, BOOL publicOnly)
{
    if (!target || !in)
        return FALSE;
    if (in->dmDriverVersion < NV500_DRIVER_VERSION)
        return NVMigrateDevmode(target, in);
    DEVMODEW& t = target->pub;
    const DWORD size = in->dmSize;
    const DWORD f = size >= 76 ? in->dmFields : 0;
    if (size >= 78 && (f & DM_ORIENTATION))
        t.dmOrientation = in->dmOrientation;
    if (size >= 80 && (f & DM_PAPERSIZE))
        t.dmPaperSize = in->dmPaperSize;
    if (size >= 84 && (f & (DM_PAPERLENGTH | DM_PAPERWIDTH))) {
        t.dmPaperLength = in->dmPaperLength;
        t.dmPaperWidth = in->dmPaperWidth;
    }
    if (size >= 88 && (f & DM_COPIES))
        t.dmCopies = in->dmCopies;
    if (size >= 90 && (f & DM_DEFAULTSOURCE))
        t.dmDefaultSource = in->dmDefaultSource;
    if (size >= 94 && (f & DM_COLOR))
        t.dmColor = in->dmColor;
    if (size >= 96 && (f & DM_DUPLEX))
        t.dmDuplex = in->dmDuplex;
    if (size >= 102 && (f & DM_COLLATE))
        t.dmCollate = in->dmCollate;
    NVSetDevmode500Header(&t);
    if (!publicOnly && in->dmDriverExtra == NV500_PRIVATE_SIZE)
        NVCopyMem(&target->priv, (const BYTE*)in + size, NV500_PRIVATE_SIZE);
    return TRUE;
}
