// The job-settings block and its spool record.
#include <windows.h>

#include "job_settings.h"

#include <cstring>

#include "delvo/handles.h"
#include "mono/ui/common/devmode500.h"
#include "module_abi.h"

namespace mono {

void BuildJobSettings(const HostPdev& host, bool first, JobSettingsBlock* out) {
    std::memset(out, 0, sizeof *out);
    Devmode500 dm;
    static_assert(sizeof dm == sizeof host.devmode);
    std::memcpy(&dm, host.devmode, sizeof dm);
    JobSettingsHeader& h = out->header;
    h.modelId = static_cast<uint16_t>(host.modelId);
    h.outputPaperCode = static_cast<uint16_t>(host.outputPaperCode);
    h.printableWidth = host.printableWidth;
    h.printableLength = host.printableLength;
    if (host.flags & kHostOutputPaper) {
        h.outPrintableWidth = host.outPrintableWidth;
        h.outPrintableLength = host.outPrintableLength;
    } else {
        h.outPrintableWidth = host.paperWidth - 2 * host.leftMargin;
        h.outPrintableLength = host.paperLength - 2 * host.topMargin;
    }
    h.renderWord1 = host.renderWord[0];
    h.renderWord2 = host.renderWord[1];
    h.glyphCacheSize = host.glyphCacheSize;
    h.renderWord3 = host.renderWord[2];
    h.orientation = static_cast<uint16_t>(dm.pub.dmOrientation);
    h.paperKind = static_cast<uint16_t>(dm.pub.dmPaperSize);
    h.copies = static_cast<uint16_t>(dm.pub.dmCopies);
    h.paperSource = static_cast<uint16_t>(dm.pub.dmDefaultSource);
    h.colour = static_cast<uint16_t>(dm.pub.dmColor);
    if (host.flags & kHostCollateFromDevmode) h.collate = static_cast<uint16_t>(dm.pub.dmCollate);
    else h.collate = (dm.priv.pvPosterFlags & 0x20) ? 1 : 0;
    h.memory = host.memory;
    std::memcpy(h.dataFile, host.dataFile, sizeof h.dataFile);
    h.dataFile[sizeof h.dataFile - 1] = 0;
    if (first) {
        std::memcpy(h.docName, host.docName, sizeof h.docName);
        h.docName[sizeof h.docName - 1] = 0;
    }
    std::memcpy(h.printerName, host.printerName, sizeof h.printerName);
    h.printerName[sizeof h.printerName - 1] = 0;

    // The private part, always its 560 bytes: a stored devmode whose size
    // word says more would otherwise make the block longer than the record
    // the despooler takes.
    dm.priv.pvSize = 560;
    dm.priv.pvCustomUnit = 1;
    dm.priv.pvCustomWidth = static_cast<WORD>(dm.pub.dmPaperWidth);
    dm.priv.pvCustomLength = static_cast<WORD>(dm.pub.dmPaperLength);
    if ((host.printMode & kPrintModeMask) == kPrintImagePage) {
        dm.priv.pvRenderKind = 2;
        if (host.flags & kHostNoImageCompress) dm.priv.pvImageMode = 0;
    }
    static_assert(sizeof dm.priv == sizeof out->priv);
    std::memcpy(out->priv, &dm.priv, sizeof out->priv);
}

BOOL WriteJobSettings(HostPdev* host, bool first) {
    auto write = reinterpret_cast<PFN_KmWrite>(delvo::DwordToAddress(host->kmOutput.entry[kKmWrite]));
    auto flush = reinterpret_cast<PFN_KmFlush>(delvo::DwordToAddress(host->kmOutput.entry[kKmFlush]));
    if (!write || !flush) return 0;
    auto* block = static_cast<JobSettingsBlock*>(GlobalAlloc(GPTR, sizeof(JobSettingsBlock)));
    if (!block) return 0;
    BuildJobSettings(*host, first, block);
    const BYTE type = first ? 17 : 18, zero = 0, length[2] = {0, 0};
    write(host->kmContext, &type, 1);
    write(host->kmContext, &zero, 1);
    write(host->kmContext, length, 2);
    write(host->kmContext, block, sizeof *block);
    const BOOL r = flush(host->kmContext);
    GlobalFree(block);
    return r;
}

}  // namespace mono
