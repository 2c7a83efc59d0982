// The form module's device-data entries (ordinals 8, 14, 15): what an
// outside application may ask about and choose among the held forms without
// any dialog.
#include "ddforms.h"
#include <cstring>
#include "engine.h"

namespace {

// The held form's place in the form list, -1 when none.
LONG PositionOf(LONG number)
{
    // Positions count from 0 in the order Forms() gives.
    const std::vector<nvovlay::HeldForm> forms = nvovlay::Forms();
    for (size_t i = 0; i < forms.size(); ++i)
        if (forms[i].number == number)
            return LONG(i);
    return -1;
}

// One above the highest held number, so gaps are not reused: forms 2 and 5 give 6, and no forms
// give 1.
LONG NextFreeNumber()
{
    LONG highest = 0;
    for (const nvovlay::HeldForm& f : nvovlay::Forms())
        if (f.number > highest)
            highest = f.number;
    return highest + 1;
}

}  // namespace

extern "C" int NVDDJobForm(NVOverlayPageInfo* info, WORD, const WORD*, LONG formId, SHORT* fileKind, SHORT* position)
{
    if (!info || !fileKind || !position)
        return 0;
    const LONG at = PositionOf(formId);
    // An unknown form is not a failure: it answers 1 with kind -1 and position 0.
    if (at < 0) {
        *fileKind = -1;
        *position = 0;
        return 1;
    }
    *fileKind = SHORT(NVFormGetFileType(nvovlay::FormPath(formId).c_str()));
    *position = SHORT(at);
    return 1;
}

extern "C" int NVDDChooseForm(NVOverlayPageInfo* info, WORD, const WORD*, WORD kind, WORD selection, LPCSTR name,
                              LONG number, DWORD, DWORD, DWORD, LONG* formId)
{
    // Nothing can be chosen unless the driver's form service answers 1, and an empty name counts
    // as none.
    if (!info || !formId || NVDriverFormService() != 1)
        return 0;
    const bool named = name && name[0];
    switch (kind) {
    case NVOVLAY_CHOOSE_PRINT: {
        // By number only when the selection asks for it, otherwise by name, and a number without a
        // form path is refused.
        const LONG n = selection == NVOVLAY_SELECT_NUMBER ? number : (named ? nvovlay::FormNumberOf(name) : -1);
        if (n < 0 || nvovlay::FormPath(n).empty())
            return 0;
        *formId = n;
        return 1;
    }
    case NVOVLAY_CHOOSE_CREATE:
    case NVOVLAY_CHOOSE_PRINTER_FORM: {
        // A nonzero selection needs a name; a name already held keeps its number, and anything
        // else gets a fresh one.
        if (selection && !named)
            return 0;
        const LONG held = named ? nvovlay::FormNumberOf(name) : -1;
        *formId = held >= 0 ? held : NextFreeNumber();
        return 1;
    }
    default: return 0;
    }
}

extern "C" int NVDDFormDetails(NVOverlayPageInfo* info, LONG formId, BYTE* out)
{
    if (!info || !out)
        return 0;
    for (const nvovlay::HeldForm& f : nvovlay::Forms()) {
        if (f.number != formId)
            continue;
        // Clearing first means a stem cut at 261 bytes still ends in a zero byte before the 2-byte
        // file kind at 262.
        std::memset(out, 0, NVOVLAY_DETAILS_SIZE);
        const size_t n = f.stem.size() < 261 ? f.stem.size() : 261;
        std::memcpy(out, f.stem.data(), n);
        const WORD kind = WORD(NVFormGetFileType(nvovlay::FormPath(formId).c_str()));
        std::memcpy(out + 262, &kind, 2);
        return 1;
    }
    // With no held form of that number, out stays untouched.
    return 0;
}
