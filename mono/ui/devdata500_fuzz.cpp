// fuzz-link: uimonocore
// The device-data interface takes a block, a record and a devmode from an
// outside application: any bytes there must be read and written only inside
// the devmode's two parts, the block's own fields and the records the item
// uses, and arrays named in a record only where the record names them.
//
// Input: byte 0 the call (0 read, 1 write, 2 range), bytes 1-2 the item
// (an unknown code is mapped onto the item codes, except every third), bytes
// 3-6 a plain value, byte 7 whether records name the test array, then 600
// bytes of record, then the block (which names printer "W1" to reach the
// items).
#include <stdlib.h>
#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "common/models/model_resources500.h"
#include "delvo/handles.h"
#include "delvo/platform_config.h"
#include "delvo/spooler_admin.h"
#include "delvo/store.h"
#include "devdata500.h"
#include "win/module_table.h"

namespace {

const WORD kItems[] = {10,  20,  30,  40,  60,  90,  120, 130, 140, 150, 160, 170, 180,
                       190, 202, 220, 230, 240, 250, 260, 270, 280, 290, 300, 310};
// Record offsets that hold array addresses in some item's range record.
const int kArrayFields[] = {4, 6, 10, 28};

bool Setup()
{
    char dir[] = "/tmp/delvo-ddfuzz-XXXXXX";
    if (!mkdtemp(dir))
        return false;
    const std::string d = dir;
    setenv("DELVO_STORE", (d + "/store.db").c_str(), 1);
    delvo::store::Reopen();
    delvo::spooler::ResetStore();
    delvo::config::SetDriverDirectory(d);
    DelvoRegisterModule("DLVRES.DLL", NVModelResourceTable500());
    FILE* f = fopen((d + "/delvo.dat").c_str(), "wb");
    if (!f)
        return false;
    fputs("[User Mode Printer Driver Information]\nResourceModule=DLVRES.DLL\n", f);
    fclose(f);
    delvo::spooler::PrinterSpec spec;
    spec.name = "W1";
    spec.model = "Norva Delvo-A Advanced";
    spec.port = "FILE:";
    spec.files = delvo::spooler::FilesOf(delvo::spooler::Generation::Win2000);
    return delvo::spooler::AddPrinter(spec);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = Setup();
    if (!ready || size < 8)
        return 0;
    // The block can name its parts anywhere a 16-bit offset reaches.
    static std::vector<BYTE> block(65536 + 1024);
    static BYTE record[600 + 8];
    static WORD array[1024];
    std::memset(block.data(), 0, block.size());
    std::memset(record, 0, sizeof record);
    const BYTE op = data[0] % 3;
    WORD item;
    std::memcpy(&item, data + 1, 2);
    if (NVDDItemLevel(item) == NVDD_NO_ITEM && item % 3)
        item = kItems[item % (sizeof kItems / sizeof kItems[0])];
    DWORD value;
    std::memcpy(&value, data + 3, 4);
    const bool withArray = data[7] & 1;
    size_t at = 8;
    const size_t recordBytes = size - at < 600 ? size - at : 600;
    std::memcpy(record, data + at, recordBytes);
    at += recordBytes;
    std::memcpy(block.data(), data + at, size - at < block.size() ? size - at : block.size());
    // Array fields of a record name the test array or nothing.
    const DWORD arrayAddress = withArray ? delvo::AddressToDword(array) : 0;
    for (int field : kArrayFields)
        std::memcpy(record + field, &arrayAddress, 4);
    switch (op) {
    case 0: NVDD_GetData(block.data(), item, record); break;
    case 1: {
        // Plain values for the integer items, the record for the others (a
        // caller that names no record where one belongs gets -2; one that
        // names memory it does not own is beyond any interface's reach).
        static const WORD kPlain[] = {10, 20, 40, 60, 150, 170, 180, 220, 280, 300};
        bool plain = false;
        for (WORD p : kPlain)
            plain = plain || p == item;
        NVDD_SetData(block.data(), item, plain ? ULONG_PTR(value) : (value & 1) ? 0 : ULONG_PTR(record));
        break;
    }
    default: NVDD_GetRange(block.data(), item, record); break;
    }
    if (withArray)
        delvo::ReleaseAddressDword(array);
    return 0;
}
