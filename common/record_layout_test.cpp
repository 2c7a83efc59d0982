// The byte layout of every record that is stored, sent to the printer or to
// the spool side, shared between processes or handed to an outside module.
// One table of sizes and offsets holds for every build: a record read by a
// build of another width must find its fields where this one put them.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "common/defaults.h"
#include "common/devmode.h"
#include "common/overlay.h"
#include "common/property.h"
#include "common/resources.h"
#include "mono/entry/host_pdev.h"
#include "mono/entry/jnl_records.h"
#include "mono/entry/job_settings.h"
#include "mono/entry/module_abi.h"
#include "mono/despool/kwl_block.h"
#include "mono/despool/page_file.h"
#include "mono/image/include/nvimage/img_pipeline.h"
#include "mono/ui/common/monolib.h"
#include "outside/nvpimmd/nvpimmd.h"
#include "statmon/language.h"
#include "statmon/printer_info.h"
#include "statmon/qbapi.h"
#include "statmon/status_record.h"
#include "ui/devdata.h"
#include "ui/pages/dialogs.h"
#include "ui/pages/formsvc.h"
#include "ui/uidata.h"
#include "win/ddifont.h"
#include "win/dib.h"

namespace {

struct Field {
    const char* name;
    size_t offset;
    size_t expected;
};

struct Layout {
    const char* name;
    size_t size;
    size_t expected;
    std::vector<Field> fields;
};

#define AT(T, field, off) Field{#field, offsetof(T, field), off}
#define RECORD(T, size, ...) Layout{#T, sizeof(T), size, {__VA_ARGS__}}

using statmon::PrinterInfoHeader;
using statmon::QBChannelEntry;
using statmon::StatusRecord;
using statmon::WindowTableEntry;
using statmon::WindowTableLongEntry;
using mono::DeviceFontEntry;
using mono::HostPdev;
using mono::JobSettingsHeader;
using mono::JournalState;
using mono::KmOpenRecord;
using journal::BitmapHeader;
using journal::GlyphHead32;
using journal::PassthroughHead;
using journal::PenRecord;
using journal::TextHead32;

const Layout kLayouts[] = {
    // devmode and the records carried in it
    RECORD(DEVMODEW, 220, AT(DEVMODEW, dmSpecVersion, 64), AT(DEVMODEW, dmSize, 68), AT(DEVMODEW, dmFields, 72),
           AT(DEVMODEW, dmOrientation, 76), AT(DEVMODEW, dmCollate, 100), AT(DEVMODEW, dmFormName, 102),
           AT(DEVMODEW, dmLogPixels, 166), AT(DEVMODEW, dmPelsHeight, 176), AT(DEVMODEW, dmICMMethod, 188),
           AT(DEVMODEW, dmMediaType, 196), AT(DEVMODEW, dmPanningHeight, 216)),
    RECORD(COLORADJUSTMENT, 24, AT(COLORADJUSTMENT, caIlluminantIndex, 4), AT(COLORADJUSTMENT, caReferenceBlack, 12),
           AT(COLORADJUSTMENT, caContrast, 16), AT(COLORADJUSTMENT, caRedGreenTint, 22)),
    RECORD(NVStampMark, 286, AT(NVStampMark, Kind, 2), AT(NVStampMark, Bits, 4), AT(NVStampMark, Text, 6),
           AT(NVStampMark, FontId, 266), AT(NVStampMark, FontFlags, 268), AT(NVStampMark, Color, 270),
           AT(NVStampMark, Density, 274), AT(NVStampMark, Angle, 276), AT(NVStampMark, Position, 278),
           AT(NVStampMark, Size, 280), AT(NVStampMark, ShiftX, 282), AT(NVStampMark, ShiftY, 284)),
    RECORD(NVPrivate, 1128, AT(NVPrivate, ZoomFlags, 2), AT(NVPrivate, CustomUnit, 4), AT(NVPrivate, CustomWidth, 8),
           AT(NVPrivate, ZoomCustomUnit, 12), AT(NVPrivate, PrintFlags, 20), AT(NVPrivate, OffsetTop, 22),
           AT(NVPrivate, MediaType, 26), AT(NVPrivate, FontSubs, 30), AT(NVPrivate, ColorAdjust, 32),
           AT(NVPrivate, HalftoneScreen, 56), AT(NVPrivate, ZoomPercent, 60), AT(NVPrivate, ZoomPercentY, 64),
           AT(NVPrivate, ZoomPaper, 68), AT(NVPrivate, ZoomPaperName, 70), AT(NVPrivate, OverlayOn, 136),
           AT(NVPrivate, OverlayForm, 140), AT(NVPrivate, OverlayKind, 144), AT(NVPrivate, FuncLevel, 148),
           AT(NVPrivate, OverlayFile, 150), AT(NVPrivate, OverlayFileSize, 412), AT(NVPrivate, OverlayNumber, 416),
           AT(NVPrivate, FormResolution, 422), AT(NVPrivate, StampFlags, 424), AT(NVPrivate, StampMark, 426),
           AT(NVPrivate, StampBitmapFile, 712), AT(NVPrivate, OwnMark, 972), AT(NVPrivate, ModelName, 976),
           AT(NVPrivate, ZoomCentre, 1040), AT(NVPrivate, LayoutFlags, 1044), AT(NVPrivate, DuplexBook, 1052),
           AT(NVPrivate, UpsideDown, 1056), AT(NVPrivate, NupKind, 1062), AT(NVPrivate, Collate, 1068),
           AT(NVPrivate, OutputTray, 1076), AT(NVPrivate, MailboxBin, 1080), AT(NVPrivate, ResolutionCode, 1084),
           AT(NVPrivate, ShiftPrint, 1088), AT(NVPrivate, AccChangePathParm, 1092), AT(NVPrivate, DLLName32, 1096)),
    RECORD(NVDevmode351, 1316, AT(NVDevmode351, priv, 188), AT(NVDevmode351, priv.OwnMark, 1160)),
    RECORD(NVDevmode40, 1348, AT(NVDevmode40, priv, 220), AT(NVDevmode40, priv.OwnMark, 1192)),

    // printer data values
    RECORD(NVSourceRow, 68, AT(NVSourceRow, FormId, 2), AT(NVSourceRow, FormName, 4)),
    RECORD(NVDeviceProperty, 896, AT(NVDeviceProperty, ModelId, 2), AT(NVDeviceProperty, FontCards, 6),
           AT(NVDeviceProperty, FontCardSlots, 16), AT(NVDeviceProperty, Memory, 20),
           AT(NVDeviceProperty, Memory2, 24), AT(NVDeviceProperty, OptSources, 30),
           AT(NVDeviceProperty, Reserved40, 40), AT(NVDeviceProperty, SourceCount, 52),
           AT(NVDeviceProperty, SourceRows, 56), AT(NVDeviceProperty, OptionBits, 736),
           AT(NVDeviceProperty, OutputOptions, 740), AT(NVDeviceProperty, OutputTrays, 762),
           AT(NVDeviceProperty, MultibinMode, 782), AT(NVDeviceProperty, MultibinBins, 784),
           AT(NVDeviceProperty, PanelSettings, 792), AT(NVDeviceProperty, Flags, 892)),
    RECORD(NVPanelSettings, 100, AT(NVPanelSettings, wStandby, 64), AT(NVPanelSettings, wTrayPaper, 66),
           AT(NVPanelSettings, wTimeOut, 68), AT(NVPanelSettings, dwTonerError, 76),
           AT(NVPanelSettings, dwPageProtect, 84), AT(NVPanelSettings, wErrorCode, 88),
           AT(NVPanelSettings, dwAvoidError, 92), AT(NVPanelSettings, dwDotCorrection, 96)),
    // handed to the form-overlay engine
    RECORD(NVFormSize, 8, AT(NVFormSize, PrintWidth, 4), AT(NVFormSize, PrintLength, 6)),
    RECORD(NVFormSpecHeader, 20, AT(NVFormSpecHeader, wPaperCount, 2), AT(NVFormSpecHeader, wResCount, 12),
           AT(NVFormSpecHeader, wClassCount, 18)),
    RECORD(NVSubstEntry, 128, AT(NVSubstEntry, DeviceFont, 64)),
    RECORD(COLORINFO, 120, AT(COLORINFO, Green, 12), AT(COLORINFO, AlignmentWhite, 72), AT(COLORINFO, RedGamma, 84),
           AT(COLORINFO, MagentaInCyanDye, 96), AT(COLORINFO, MagentaInYellowDye, 116)),
    RECORD(NVDevHTInfo, 132, AT(NVDevHTInfo, HTPatternSize, 4), AT(NVDevHTInfo, DevPelsDPI, 8),
           AT(NVDevHTInfo, ColorInfo, 12)),

    // model resources
    RECORD(NVTableRef, 4, AT(NVTableRef, offset, 2)),
    RECORD(NVModelInfo, 208, AT(NVModelInfo, szModelName, 4), AT(NVModelInfo, wResX, 36),
           AT(NVModelInfo, wMarginLeft, 40), AT(NVModelInfo, wMinWidth, 48), AT(NVModelInfo, wMaxCopies, 56),
           AT(NVModelInfo, wGraphicsLevel, 60), AT(NVModelInfo, wDefSource, 64), AT(NVModelInfo, wDefSubstID, 72),
           AT(NVModelInfo, wModelFlags1, 76), AT(NVModelInfo, wFontCardSlots, 84), AT(NVModelInfo, wDeviceByte88, 88),
           AT(NVModelInfo, wPrintOptions, 98), AT(NVModelInfo, sOffsetTopMin, 100), AT(NVModelInfo, sBindXMin, 112),
           AT(NVModelInfo, wModelClass, 124), AT(NVModelInfo, dwDefMemory, 136), AT(NVModelInfo, dwCollateMemory, 140),
           AT(NVModelInfo, resolutions, 144), AT(NVModelInfo, stdSources, 156), AT(NVModelInfo, multibinTable, 180),
           AT(NVModelInfo, memorySizes, 184), AT(NVModelInfo, sourceLimits, 200), AT(NVModelInfo, reserved204, 204)),
    RECORD(NVResolutionEntry, 8, AT(NVResolutionEntry, wDpi, 2), AT(NVResolutionEntry, wStringID, 6)),
    RECORD(NVFontCardEntry, 6, AT(NVFontCardEntry, wStringID, 4)),
    RECORD(NVPaperListEntry, 4, AT(NVPaperListEntry, wClass, 2)),
    RECORD(NVPaperSourceEntry, 16, AT(NVPaperSourceEntry, szKwlName, 2), AT(NVPaperSourceEntry, szCode, 7),
           AT(NVPaperSourceEntry, wStringID, 12), AT(NVPaperSourceEntry, wCount, 14)),
    RECORD(NVIdStringEntry, 4, AT(NVIdStringEntry, wStringID, 2)),
    RECORD(NVMultibinUnitEntry, 6, AT(NVMultibinUnitEntry, wCount, 4)),
    RECORD(NVMultibinEntry, 6, AT(NVMultibinEntry, wStatus1, 2), AT(NVMultibinEntry, wStatus0, 4)),
    RECORD(NVMemorySizeEntry, 4, AT(NVMemorySizeEntry, dwKB, 0)),
    RECORD(NVSourceLimitEntry, 10, AT(NVSourceLimitEntry, wMinWidth, 2), AT(NVSourceLimitEntry, wMaxLength, 8)),
    RECORD(NVPaperTableHeader, 6, AT(NVPaperTableHeader, wBaseRes, 4)),
    RECORD(NVPaperTableRow, 28, AT(NVPaperTableRow, szName, 6), AT(NVPaperTableRow, szCode, 13),
           AT(NVPaperTableRow, wStringID, 18), AT(NVPaperTableRow, dwPrintWidth, 20),
           AT(NVPaperTableRow, dwPrintLength, 24)),
    RECORD(NVDefDevmodeHeader, 4, AT(NVDefDevmodeHeader, wPrivateOffset, 2)),

    // font resources
    RECORD(NVFontMetrics, 58, AT(NVFontMetrics, dfAscent, 8), AT(NVFontMetrics, dfItalic, 14),
           AT(NVFontMetrics, dfCharSet, 20), AT(NVFontMetrics, dfPixHeight, 24),
           AT(NVFontMetrics, dfPitchAndFamily, 26), AT(NVFontMetrics, dfAvgWidth, 28),
           AT(NVFontMetrics, dfFirstChar, 32), AT(NVFontMetrics, dfWidthBytes, 36), AT(NVFontMetrics, dfDevice, 40),
           AT(NVFontMetrics, dfBitsOffset, 52), AT(NVFontMetrics, wReserved56, 56)),
    RECORD(IFIMETRICS, 184, AT(IFIMETRICS, dpwszFamilyName, 8), AT(IFIMETRICS, dpFontSim, 24),
           AT(IFIMETRICS, dpCharSets, 40), AT(IFIMETRICS, jWinCharSet, 44), AT(IFIMETRICS, flInfo, 48),
           AT(IFIMETRICS, fsSelection, 52), AT(IFIMETRICS, fwdUnitsPerEm, 56), AT(IFIMETRICS, fwdAveCharWidth, 76),
           AT(IFIMETRICS, fwdUnderscoreSize, 100), AT(IFIMETRICS, chFirstChar, 108), AT(IFIMETRICS, wcFirstChar, 112),
           AT(IFIMETRICS, ptlBaseline, 120), AT(IFIMETRICS, ptlAspect, 128), AT(IFIMETRICS, rclFontBox, 144),
           AT(IFIMETRICS, achVendId, 160), AT(IFIMETRICS, cKerningPairs, 164), AT(IFIMETRICS, panose, 172)),
    RECORD(FONTSIM, 12, AT(FONTSIM, dpItalic, 4), AT(FONTSIM, dpBoldItalic, 8)),
    RECORD(FONTDIFF, 20, AT(FONTDIFF, usWinWeight, 4), AT(FONTDIFF, fwdAveCharWidth, 8), AT(FONTDIFF, ptlCaret, 12)),

    // files: stamp bitmaps, the tag store's custom papers
    RECORD(BITMAPINFOHEADER, 40, AT(BITMAPINFOHEADER, biWidth, 4), AT(BITMAPINFOHEADER, biPlanes, 12),
           AT(BITMAPINFOHEADER, biBitCount, 14), AT(BITMAPINFOHEADER, biCompression, 16),
           AT(BITMAPINFOHEADER, biClrUsed, 32)),
    RECORD(NVFreePaperRecord, 12, AT(NVFreePaperRecord, Width, 2), AT(NVFreePaperRecord, Length, 4),
           AT(NVFreePaperRecord, Unit, 8)),

    // the form-overlay engine
    RECORD(NVOverlayPaper, 16, AT(NVOverlayPaper, PrintWidth, 4), AT(NVOverlayPaper, PaperId, 8),
           AT(NVOverlayPaper, NameAddress, 12)),
    RECORD(NVOverlayPageInfo, 56, AT(NVOverlayPageInfo, DocPaper, 4), AT(NVOverlayPageInfo, DocPaper.NameAddress, 16),
           AT(NVOverlayPageInfo, LayoutMode, 20), AT(NVOverlayPageInfo, Zoom, 24), AT(NVOverlayPageInfo, OutPaper, 28),
           AT(NVOverlayPageInfo, OutPaper.NameAddress, 40), AT(NVOverlayPageInfo, Resolution, 44),
           AT(NVOverlayPageInfo, FuncLevel, 50), AT(NVOverlayPageInfo, ModelId, 52), AT(NVOverlayPageInfo, Flags, 54)),

    // the device-data interface of outside applications
    RECORD(NVDDListRecord, 8, AT(NVDDListRecord, wForm, 2), AT(NVDDListRecord, dwAddress, 4)),
    RECORD(NVDDStampRecord, 314, AT(NVDDStampRecord, size, 8), AT(NVDDStampRecord, density, 12),
           AT(NVDDStampRecord, name, 14), AT(NVDDStampRecord, kind, 46), AT(NVDDStampRecord, fontFlags, 50),
           AT(NVDDStampRecord, angle, 52), AT(NVDDStampRecord, text, 54)),

    // the status monitor: published record, decoded status, shared window
    // tables, channel lists of the channel library
    RECORD(PrinterInfoHeader, 48, AT(PrinterInfoHeader, writtenAt, 12), AT(PrinterInfoHeader, trayCount, 20),
           AT(PrinterInfoHeader, cardOffset, 32), AT(PrinterInfoHeader, memory, 36), AT(PrinterInfoHeader, duplex, 44)),
    RECORD(StatusRecord, 52, AT(StatusRecord, statusCode, 2), AT(StatusRecord, memory, 4),
           AT(StatusRecord, tray5Present, 11), AT(StatusRecord, word12, 12), AT(StatusRecord, tray5Size, 14),
           AT(StatusRecord, printState, 27), AT(StatusRecord, tray2Level, 31), AT(StatusRecord, word33, 33),
           AT(StatusRecord, tray1Size, 39), AT(StatusRecord, duplex, 42), AT(StatusRecord, tray4Present, 47),
           AT(StatusRecord, word48, 48), AT(StatusRecord, tray4Size, 50), AT(StatusRecord, end, 51)),
    RECORD(WindowTableEntry, 274, AT(WindowTableEntry, spare, 260), AT(WindowTableEntry, value12, 262),
           AT(WindowTableEntry, value0, 266), AT(WindowTableEntry, value3, 270)),
    RECORD(WindowTableLongEntry, 534, AT(WindowTableLongEntry, spare, 520), AT(WindowTableLongEntry, value12, 522),
           AT(WindowTableLongEntry, value0, 526), AT(WindowTableLongEntry, value3, 530)),
    RECORD(QBChannelEntry, 8, AT(QBChannelEntry, attributes, 4), AT(QBChannelEntry, number, 6)),

    // the imaging library of page replay, the image conversion pipeline
    RECORD(IMMDBitmap, 18, AT(IMMDBitmap, bitsAddress, 0), AT(IMMDBitmap, width, 4), AT(IMMDBitmap, height, 8),
           AT(IMMDBitmap, bytesPerRow, 12), AT(IMMDBitmap, bitsPerPixel, 14), AT(IMMDBitmap, zero, 16)),
    RECORD(ImgConvRequest, 52, AT(ImgConvRequest, adjustmentKind, 8), AT(ImgConvRequest, smoothing, 20),
           AT(ImgConvRequest, correctionBits, 24), AT(ImgConvRequest, carried, 28), AT(ImgConvRequest, zero, 36)),
    RECORD(ImgDescription, 32, AT(ImgDescription, bitsPerPixel, 8), AT(ImgDescription, format, 12),
           AT(ImgDescription, rowStride, 16), AT(ImgDescription, reserved, 20)),

    // the Windows 2000 graphics entry: host PDEV, job settings, journal records
    RECORD(HostPdev, 17460, AT(HostPdev, kmContext, 544), AT(HostPdev, printMode, 552), AT(HostPdev, kmOutput, 824),
           AT(HostPdev, job, 2672), AT(HostPdev, devmode, 2676), AT(HostPdev, modelId, 4012),
           AT(HostPdev, printableWidth, 4052), AT(HostPdev, glyphCacheSize, 4104), AT(HostPdev, substTable, 4176),
           AT(HostPdev, font, 4192), AT(HostPdev, docName, 17392), AT(HostPdev, surface, 17456)),
    RECORD(JournalState, 176, AT(JournalState, flags, 4), AT(JournalState, clipRect, 16), AT(JournalState, cache, 36),
           AT(JournalState, evictTurn, 112), AT(JournalState, lastPen, 156), AT(JournalState, lastMix, 168)),
    RECORD(DeviceFontEntry, 132, AT(DeviceFontEntry, fontId, 6), AT(DeviceFontEntry, ifi, 24),
           AT(DeviceFontEntry, selection, 30)),
    RECORD(KmOpenRecord, 32, AT(KmOpenRecord, printer, 12), AT(KmOpenRecord, sink, 24)),
    RECORD(JobSettingsHeader, 640, AT(JobSettingsHeader, collate, 46), AT(JobSettingsHeader, memory, 52),
           AT(JobSettingsHeader, dataFile, 56), AT(JobSettingsHeader, docName, 316),
           AT(JobSettingsHeader, printerName, 380)),
    RECORD(BitmapHeader, 24, AT(BitmapHeader, encoding, 2), AT(BitmapHeader, rowBytes, 12),
           AT(BitmapHeader, bitsBytes, 20)),
    RECORD(PenRecord, 16, AT(PenRecord, width, 6), AT(PenRecord, colour, 8)),
    RECORD(TextHead32, 28, AT(TextHead32, bk, 4), AT(TextHead32, charWidth, 20), AT(TextHead32, emHeight, 24)),
    RECORD(GlyphHead32, 16, AT(GlyphHead32, length, 4), AT(GlyphHead32, x, 8)),
    RECORD(PassthroughHead, 16, AT(PassthroughHead, length, 4), AT(PassthroughHead, word, 8)),
    // The Windows 2000 generation's settings and model records.
    RECORD(NVStampMark500, 288, AT(NVStampMark500, wStampReserved, 6), AT(NVStampMark500, szStampString, 8),
           AT(NVStampMark500, wFontID, 268), AT(NVStampMark500, crStampColor, 272), AT(NVStampMark500, sOffsetY, 286)),
    RECORD(NVPrivate500, 560, AT(NVPrivate500, pvLayoutFlags, 18), AT(NVPrivate500, pvOutputPaper, 40),
           AT(NVPrivate500, pvFormFlags, 58), AT(NVPrivate500, pvFormId, 64), AT(NVPrivate500, pvAdjustText, 88),
           AT(NVPrivate500, pvColorMatching, 136), AT(NVPrivate500, pvImageParam5, 152),
           AT(NVPrivate500, pvStamp, 160), AT(NVPrivate500, pvPosterFlags, 480), AT(NVPrivate500, pvMediaType, 536),
           AT(NVPrivate500, pvMailboxBits, 540), AT(NVPrivate500, pvDlValue, 544)),
    RECORD(Devmode500, 780, AT(Devmode500, priv, 220), AT(Devmode500, priv.pvStamp, 380)),
    RECORD(DeviceProperty500, 853, AT(DeviceProperty500, dpCardCountA, 7), AT(DeviceProperty500, dpMemory, 33),
           AT(DeviceProperty500, dpOptSourceCount, 45), AT(DeviceProperty500, dpOutUnitCount, 81),
           AT(DeviceProperty500, dpSourceSlots, 107), AT(DeviceProperty500, dpOptionFlags, 787),
           AT(DeviceProperty500, dpMailboxFlag, 793), AT(DeviceProperty500, dpPrinterName, 797),
           AT(DeviceProperty500, dpPanel, 829)),
    RECORD(NVPanelValues500, 16, AT(NVPanelValues500, trayPaper, 2), AT(NVPanelValues500, timeOut, 4),
           AT(NVPanelValues500, errorCode, 12), AT(NVPanelValues500, flags, 14)),
    RECORD(NVModelInfo500, 208, AT(NVModelInfo500, miModelName, 10), AT(NVModelInfo500, miBaseResX, 44),
           AT(NVModelInfo500, miFlags78, 78), AT(NVModelInfo500, miCardSlots, 88), AT(NVModelInfo500, miModelClass, 124),
           AT(NVModelInfo500, miPaperCount, 142), AT(NVModelInfo500, miResList, 172),
           AT(NVModelInfo500, miSourceInfoList, 206)),
    RECORD(NVPaperTableRow500, 34, AT(NVPaperTableRow500, nameId, 4), AT(NVPaperTableRow500, printWidth, 10),
           AT(NVPaperTableRow500, printerName, 14), AT(NVPaperTableRow500, command, 24)),
    RECORD(NVPaperEntry500, 96, AT(NVPaperEntry500, width, 4), AT(NVPaperEntry500, left, 12),
           AT(NVPaperEntry500, name, 28), AT(NVPaperEntry500, flags, 92)),
    RECORD(NVFontDirEntry500, 32, AT(NVFontDirEntry500, charset, 4), AT(NVFontDirEntry500, name, 5)),
    // The despooler's page header and the job-line generator's parameter block.
    RECORD(spl::PageHeader, 368, AT(spl::PageHeader, stampOnPage, 20), AT(spl::PageHeader, stamp, 24),
           AT(spl::PageHeader, settingsName, 312), AT(spl::PageHeader, colourSwitch, 348),
           AT(spl::PageHeader, words, 352)),
    RECORD(spl::KwlParamBlock, 2004, AT(spl::KwlParamBlock, formNumber, 24), AT(spl::KwlParamBlock, jobId, 28),
           AT(spl::KwlParamBlock, document, 812), AT(spl::KwlParamBlock, os, 1592),
           AT(spl::KwlParamBlock, custom, 1720), AT(spl::KwlParamBlock, submitted, 1984),
           AT(spl::KwlParamBlock, pageCount, 2000)),
};

TEST(RecordLayout, EveryStoredOrSentRecordHasItsFixedSizeAndOffsets)
{
    for (const Layout& r : kLayouts) {
        std::string line = std::string(r.name) + " " + std::to_string(r.size);
        for (const Field& f : r.fields)
            line += std::string(" ") + f.name + "=" + std::to_string(f.offset);
        std::printf("%s\n", line.c_str());

        EXPECT_EQ(r.size, r.expected) << r.name;
        for (const Field& f : r.fields)
            EXPECT_EQ(f.offset, f.expected) << r.name << "." << f.name;
    }
}

}  // namespace
