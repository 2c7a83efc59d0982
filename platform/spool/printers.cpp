// Printers: records in the store, the administration API, printer handles,
// printer and driver information, and printer data.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <map>

#include "../registry/keys.h"
#include "delvo/platform_config.h"
#include "../store/store.h"
#include "../store/text.h"
#include "spooler.h"


namespace delvo::spool {
namespace {

using store::Stmt;

// The one driver environment these calls accept; an empty name also passes, and the comparison is
// case-folded.
const char16_t kEnvironment[] = u"Windows NT x86";

// Set through hooks::DenyChanges; while true, MayChange refuses every printer whatever the rights
// table says.
std::atomic<bool> g_denyChanges{false};

// The 220 limit counts bytes of the UTF-8 string, not characters. Only bytes below 0x20 count as
// control characters, so multibyte UTF-8 names pass.
bool ValidName(const std::string& name, std::string* why) {
    if (name.empty()) { *why = "the printer name is empty"; return false; }
    if (name.size() > 220) { *why = "the printer name is longer than 220 characters"; return false; }
    if (name == "." || name == "..") { *why = "the printer name '" + name + "' is not allowed"; return false; }
    for (unsigned char c : name) {
        // The name becomes a registry key and the default output file's name.
        if (c < 0x20 || c == '\\' || c == '/' || c == ',') {
            *why = "the printer name may not hold '\\', '/', ',' or control characters";
            return false;
        }
    }
    return true;
}

// Always returns false, so callers can write "return Fail(...)"; a null error pointer just drops
// the message.
bool Fail(std::string* error, const std::string& message) {
    if (error) *error = message;
    return false;
}

// Column indexes follow the order in kPrinterColumns. Only the name is converted to UTF-16; the
// other text stays UTF-8 as stored.
Printer FromRow(const Stmt& q) {
    Printer p;
    p.id = q.Int(0);
    p.name = text::FromUtf8(q.Text(1));
    p.model = q.Text(2);
    p.port = q.Text(3);
    p.comment = q.Text(4);
    p.location = q.Text(5);
    p.share = q.Text(6);
    p.attributes = static_cast<uint32_t>(q.Int(7));
    p.priority = static_cast<uint32_t>(q.Int(8));
    p.devmode = q.Blob(9);
    p.files.driverFile = q.Text(10);
    p.files.configFile = q.Text(11);
    p.files.dataFile = q.Text(12);
    p.files.version = static_cast<uint32_t>(q.Int(13));
    return p;
}

// Ends in a space so a WHERE or ORDER BY clause can be appended directly.
const char kPrinterColumns[] =
    "SELECT id, name, model, port, comment, location, share, attributes, priority, devmode, "
    "driver_file, config_file, data_file, driver_version FROM printers ";

// The record handed to administration leaves out the row id, location, share and priority.
spooler::PrinterRecord ToRecord(const Printer& p) {
    return spooler::PrinterRecord{text::ToUtf8(p.name), p.model, p.port, p.comment, p.attributes, p.devmode, p.files};
}

reg::KeyId PrinterKey(std::u16string_view name) { return reg::FindKey(reg::PrinterKeyParent(), name); }

// The fold column holds the case-folded name that every lookup by name compares against. Location,
// share, priority and devmode take the table's defaults.
void InsertPrinter(const spooler::PrinterSpec& s) {
    std::u16string name = text::FromUtf8(s.name);
    Stmt("INSERT INTO printers(name, fold, model, port, comment, attributes, driver_file, config_file, data_file, "
         "driver_version) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
        .Bind(1, s.name).Bind(2, text::Fold(name)).Bind(3, s.model).Bind(4, s.port).Bind(5, s.comment)
        .Bind(6, s.attributes).Bind(7, s.files.driverFile).Bind(8, s.files.configFile).Bind(9, s.files.dataFile)
        .Bind(10, s.files.version).Run();
    // A stale key of an earlier printer of that name goes with the new one.
    if (reg::KeyId old = PrinterKey(name)) reg::DeleteTree(old);
    // Creates the printer's data key fresh, so SetPrinterData and PrinterData find a key from the
    // start.
    reg::CreateKey(reg::PrinterKeyParent(), reg::PrinterDataPath(name), nullptr);
}

// The default printer uses the first model in Models, so that list's order decides its driver
// name. Its bare FILE: port gives no path.
void SeedDefaultPrinter() {
    spooler::PrinterSpec s;
    s.name = spooler::kDefaultPrinter;
    s.model = spooler::Models().front().name;
    s.port = "FILE:";
    s.attributes = PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_DEFAULT;
    InsertPrinter(s);
}

// The comma expression runs AddSeed during static initialisation and yields true, so the
// registration can initialise a const.
const bool g_seeded = (store::AddSeed(&SeedDefaultPrinter), true);

// Runs an admin action under the store lock in one transaction.
template <typename F>
bool Admin(std::string* error, F&& f) {
    try {
        // The lock is taken before the transaction starts, so no other store user sees the
        // transaction's partial state.
        store::Guard g = store::Lock();
        store::Transaction t;
        // A false from the action returns before Commit, so nothing the action did is committed.
        if (!f()) return false;
        t.Commit();
        return true;
    } catch (const std::exception& e) {
        // A store exception becomes a false return, with its message in error.
        return Fail(error, e.what());
    }
}

// Updates one column of a printer; false when there is no such printer.
bool UpdatePrinter(const std::string& name, const char* sql, const std::function<void(Stmt&)>& bind,
                   std::string* error) {
    // The name is always bound to parameter 99, so each statement passed here must use ?99 for its
    // WHERE fold test.
    return Admin(error, [&] {
        Stmt q(sql);
        bind(q);
        q.Bind(99, text::FoldUtf8(name)).Run();
        // Zero changed rows means no printer has that folded name. Failing here also skips the
        // commit.
        if (store::Changes() == 0) return Fail(error, "no printer named '" + name + "'");
        return true;
    });
}

// ---- handles -----------------------------------------------------------------

// Runs a call that may touch the store; a failing store gives FALSE/`failure`.
template <typename R, typename F>
R Guarded(R failure, DWORD error, F&& f) {
    // Only exceptions are caught. A call that fails by returning failure has already set its own
    // last error.
    try {
        return f();
    } catch (const std::exception&) {
        SetLastError(error);
        return failure;
    }
}

template <typename Ch>
std::u16string NameOf(const Ch* s) {
    // The character size picks the conversion: one-byte names are read as ANSI, others as UTF-16.
    if constexpr (sizeof(Ch) == 1) return text::FromAnsiZ(s);
    else return text::Wide(s);
}

// Access is resolved in this order. No defaults, or a zero request, gives full access to a user
// who may change the printer and use-only access otherwise. An explicit request including
// administer fails for a user without the right. Any other explicit request is granted as asked.
BOOL OpenPrinterImpl(const std::u16string& name, LPHANDLE phPrinter, bool hasDefaults, DWORD desired) {
    if (!phPrinter) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *phPrinter = nullptr;
    return Guarded<BOOL>(FALSE, ERROR_INVALID_PRINTER_NAME, [&]() -> BOOL {
        store::Guard g = store::Lock();
        auto p = name.empty() ? std::nullopt : LoadPrinter(name);
        // TakeOpenFailure runs only when the printer was found, so the injected failure and the
        // open count apply only to opens that found their printer.
        if (!p || TakeOpenFailure()) {
            SetLastError(ERROR_INVALID_PRINTER_NAME);
            return FALSE;
        }
        bool may = MayChange(p->name);
        DWORD access;
        if (!hasDefaults || desired == 0) {
            access = may ? PRINTER_ALL_ACCESS : PRINTER_ACCESS_USE;
        } else {
            if ((desired & PRINTER_ACCESS_ADMINISTER) && !may) {
                SetLastError(ERROR_ACCESS_DENIED);
                return FALSE;
            }
            access = desired;
        }
        auto h = std::make_shared<Handle>();
        h->printerId = p->id;
        // The handle keeps the name as stored, not as the caller spelled it.
        h->name = p->name;
        h->access = access;
        *phPrinter = RegisterHandle(h);
        return TRUE;
    });
}

// ---- information blocks ---------------------------------------------------------

// The devmode a narrow caller sees: both name fields narrowed (64 bytes less).
std::vector<uint8_t> NarrowDevmode(const std::vector<uint8_t>& w) {
    constexpr size_t kFormName = offsetof(DEVMODEW, dmFormName);  // 102
    if (w.size() < kFormName + 64) return {};
    const DEVMODEW* dm = reinterpret_cast<const DEVMODEW*>(w.data());
    size_t size = dm->dmSize, extra = dm->dmDriverExtra;
    if (size < kFormName + 64 || size + extra > w.size()) return {};
    std::vector<uint8_t> a;
    auto narrow = [&](const WCHAR* s) {
        std::string n = text::ToAnsi(std::u16string(s, std::find(s, s + 32, u'\0')));
        // Shorter names are padded with zeros and longer ones cut, so each narrow field is exactly
        // 32 bytes.
        n.resize(32, '\0');
        a.insert(a.end(), n.begin(), n.end());
    };
    narrow(dm->dmDeviceName);
    // Copies the fixed fields between the end of the device name (byte 64) and the form name
    // unchanged.
    a.insert(a.end(), w.begin() + 64, w.begin() + kFormName);
    narrow(dm->dmFormName);
    // Everything after the form name, including driver-private bytes, is copied as is; only dmSize
    // changes.
    a.insert(a.end(), w.begin() + kFormName + 64, w.end());
    reinterpret_cast<DEVMODEA*>(a.data())->dmSize = static_cast<WORD>(size - 64);
    return a;
}

BOOL GetPrinterImpl(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded, bool narrow) {
    auto h = FindHandle(hPrinter);
    if (!h) return FALSE;
    // Only level 2 is served; the check comes after the handle check, so a bad handle reports
    // ERROR_INVALID_HANDLE first.
    if (Level != 2) {
        SetLastError(ERROR_INVALID_LEVEL);
        return FALSE;
    }
    return Guarded<BOOL>(FALSE, ERROR_INVALID_HANDLE, [&]() -> BOOL {
        store::Guard g = store::Lock();
        auto p = LoadPrinter(h->printerId);
        if (!p) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        DWORD cJobs = 0;
        {
            // Jobs with either the spooling or the printing bit set count as waiting; finished,
            // failed and deleted jobs do not.
            Stmt jobs("SELECT COUNT(*) FROM jobs WHERE printer = ? AND status & ? != 0");
            jobs.Bind(1, text::ToUtf8(p->name)).Bind(2, JOB_STATUS_SPOOLING | JOB_STATUS_PRINTING);
            if (jobs.Step()) cJobs = static_cast<DWORD>(jobs.Int(0));
        }
        // The lock is released before the block is built, because everything after uses only the
        // loaded copy.
        g.unlock();

        Block b(sizeof(PRINTER_INFO_2W));
        auto& info = b.At<PRINTER_INFO_2W>(0);
        info.Attributes = p->attributes;
        info.Priority = p->priority;
        info.DefaultPriority = 0;
        info.cJobs = cJobs;
        b.Text(offsetof(PRINTER_INFO_2W, pPrinterName), p->name, narrow);
        b.Text(offsetof(PRINTER_INFO_2W, pShareName), text::FromUtf8(p->share), narrow);
        b.Text(offsetof(PRINTER_INFO_2W, pPortName), text::FromUtf8(p->port), narrow);
        b.Text(offsetof(PRINTER_INFO_2W, pDriverName), text::FromUtf8(p->model), narrow);
        b.Text(offsetof(PRINTER_INFO_2W, pComment), text::FromUtf8(p->comment), narrow);
        b.Text(offsetof(PRINTER_INFO_2W, pLocation), text::FromUtf8(p->location), narrow);
        b.Text(offsetof(PRINTER_INFO_2W, pSepFile), u"", narrow);
        // Print processor and data type are always these fixed values, and the separator file and
        // parameters are always empty.
        b.Text(offsetof(PRINTER_INFO_2W, pPrintProcessor), u"WinPrint", narrow);
        b.Text(offsetof(PRINTER_INFO_2W, pDatatype), u"RAW", narrow);
        b.Text(offsetof(PRINTER_INFO_2W, pParameters), u"", narrow);
        // The stored devmode goes last and as stored, whatever its header
        // says: its size is the block's size less its offset, which is how a
        // reader checks the header against the bytes it really got.
        std::vector<uint8_t> devmode = narrow ? NarrowDevmode(p->devmode) : p->devmode;
        // A printer without a devmode, or one NarrowDevmode refused, gets no devmode bytes or
        // pointer in the block.
        if (!devmode.empty()) b.Bytes(offsetof(PRINTER_INFO_2W, pDevMode), devmode);
        return b.Deliver(pPrinter, cbBuf, pcbNeeded);
    });
}

bool KnownEnvironment(const std::u16string& env) {
    return env.empty() || text::Fold(env) == text::Fold(kEnvironment);
}

// Checks run in this order: handle, environment, then level. Only level 2 is served.
BOOL GetDriverImpl(HANDLE hPrinter, const std::u16string& env, DWORD Level, LPBYTE out, DWORD cbBuf,
                   LPDWORD pcbNeeded, bool narrow) {
    auto h = FindHandle(hPrinter);
    if (!h) return FALSE;
    if (!KnownEnvironment(env)) {
        SetLastError(ERROR_INVALID_ENVIRONMENT);
        return FALSE;
    }
    if (Level != 2) {
        SetLastError(ERROR_INVALID_LEVEL);
        return FALSE;
    }
    return Guarded<BOOL>(FALSE, ERROR_INVALID_HANDLE, [&]() -> BOOL {
        std::optional<Printer> p;
        {
            store::Guard g = store::Lock();
            // The lock is held only while loading; building the block works on the copy.
            p = LoadPrinter(h->printerId);
        }
        if (!p) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        Block b(sizeof(DRIVER_INFO_2W));
        b.At<DRIVER_INFO_2W>(0).cVersion = p->files.version;
        b.Text(offsetof(DRIVER_INFO_2W, pName), text::FromUtf8(p->model), narrow);
        b.Text(offsetof(DRIVER_INFO_2W, pEnvironment), kEnvironment, narrow);
        // Each stored driver file name is turned into a Windows path by DriverFilePath, which may
        // place it in the driver directory.
        b.Text(offsetof(DRIVER_INFO_2W, pDriverPath), DriverFilePath(p->files.driverFile), narrow);
        b.Text(offsetof(DRIVER_INFO_2W, pDataFile), DriverFilePath(p->files.dataFile), narrow);
        b.Text(offsetof(DRIVER_INFO_2W, pConfigFile), DriverFilePath(p->files.configFile), narrow);
        return b.Deliver(out, cbBuf, pcbNeeded);
    });
}

BOOL DriverDirImpl(const std::u16string& server, const std::u16string& env, DWORD Level, LPBYTE out, DWORD cbBuf,
                   LPDWORD pcbNeeded, bool narrow) {
    // Only the local server: no name, or this computer's ("\\name").
    if (!server.empty() && text::Fold(server) != text::Fold(u"\\\\" + store::ComputerName())) {
        SetLastError(ERROR_INVALID_NAME);
        return FALSE;
    }
    if (!KnownEnvironment(env)) {
        SetLastError(ERROR_INVALID_ENVIRONMENT);
        return FALSE;
    }
    if (Level != 1) {
        SetLastError(ERROR_INVALID_LEVEL);
        return FALSE;
    }
    std::u16string dir = DriverDirectoryWindows();
    std::vector<uint8_t> bytes;
    if (narrow) {
        std::string a = text::ToAnsi(dir);
        bytes.assign(a.begin(), a.end());
        bytes.push_back(0);
    } else {
        // The wide form is two bytes per unit plus a two-byte terminator, and the narrow form one
        // byte per character plus one. For example, "C:\d" gives 10 bytes wide and 5 bytes narrow.
        bytes.resize((dir.size() + 1) * 2, 0);
        std::memcpy(bytes.data(), dir.data(), dir.size() * 2);
    }
    // A block without pointers: just the path, under the same size query.
    Block b(bytes.size());
    std::memcpy(&b.At<uint8_t>(0), bytes.data(), bytes.size());
    return b.Deliver(out, cbBuf, pcbNeeded);
}

// ---- printer data -----------------------------------------------------------------

DWORD GetDataImpl(HANDLE hPrinter, const std::u16string& name, LPDWORD pType, LPBYTE pData, DWORD nSize,
                  LPDWORD pcbNeeded, bool narrow) {
    // Printer-data calls return their error code rather than setting the last error, and pcbNeeded
    // is required.
    auto h = FindHandle(hPrinter);
    if (!h) return ERROR_INVALID_HANDLE;
    if (!pcbNeeded) return ERROR_INVALID_PARAMETER;
    try {
        store::Guard g = store::Lock();
        reg::KeyId key = reg::FindKey(reg::PrinterKeyParent(), reg::PrinterDataPath(h->name));
        reg::Value v;
        // A printer without a data key and a missing value both give ERROR_FILE_NOT_FOUND.
        if (!key || !reg::GetValue(key, name, &v)) return ERROR_FILE_NOT_FOUND;
        std::vector<uint8_t> data = narrow ? reg::NarrowData(v) : v.data;
        // The type and the needed size are set even when the buffer is too small, so a size query
        // learns both.
        if (pType) *pType = v.type;
        *pcbNeeded = static_cast<DWORD>(data.size());
        if (!pData || nSize < data.size()) return ERROR_MORE_DATA;
        if (!data.empty()) std::memcpy(pData, data.data(), data.size());
        return ERROR_SUCCESS;
    } catch (const std::exception&) {
        return ERROR_CANTREAD;
    }
}

DWORD SetDataImpl(HANDLE hPrinter, const std::u16string& name, DWORD type, const BYTE* pData, DWORD cbData,
                  bool narrow) {
    // A null data pointer is accepted only with a zero size.
    auto h = FindHandle(hPrinter);
    if (!h) return ERROR_INVALID_HANDLE;
    if (!pData && cbData) return ERROR_INVALID_PARAMETER;
    try {
        store::Guard g = store::Lock();
        // Needs both administer access on the handle and the change right now, so rights revoked
        // after the open take effect.
        if (!(h->access & PRINTER_ACCESS_ADMINISTER) || !MayChange(h->name)) return ERROR_ACCESS_DENIED;
        if (!LoadPrinter(h->printerId)) return ERROR_INVALID_HANDLE;
        // CreateKey is used rather than FindKey, so writing the first value creates the data key
        // when it is missing.
        reg::KeyId key = reg::CreateKey(reg::PrinterKeyParent(), reg::PrinterDataPath(h->name), nullptr);
        if (narrow) {
            std::vector<uint8_t> wide = reg::WidenData(type, pData, cbData);
            reg::SetValue(key, name, type, wide.data(), wide.size());
        } else {
            reg::SetValue(key, name, type, pData, cbData);
        }
        return ERROR_SUCCESS;
    } catch (const std::exception&) {
        return ERROR_CANTWRITE;
    }
}

}  // namespace

// ---- shared inside the spooler ---------------------------------------------------------

std::optional<Printer> LoadPrinter(std::u16string_view name) {
    // Callers here take the store lock first. Matching on the fold column makes the lookup
    // case-insensitive, and the name is unique in that form, so the first row is the only one.
    Stmt q(std::string(kPrinterColumns) + "WHERE fold = ?");
    q.Bind(1, text::Fold(name));
    if (!q.Step()) return std::nullopt;
    return FromRow(q);
}

std::optional<Printer> LoadPrinter(int64_t id) {
    Stmt q(std::string(kPrinterColumns) + "WHERE id = ?");
    q.Bind(1, id);
    if (!q.Step()) return std::nullopt;
    return FromRow(q);
}

// A row for the current user wins over the "*" row, because ORDER BY user = '*' sorts false (0)
// first. With no row at all, changes are allowed. For example, a "*" row of 0 with a user row of 1
// lets that user change the printer.
bool MayChange(std::u16string_view printer) {
    if (g_denyChanges) return false;
    Stmt q("SELECT may_change FROM printer_rights WHERE printer = ? AND user IN (?, '*') "
           "ORDER BY user = '*' LIMIT 1");
    q.Bind(1, text::Fold(printer)).Bind(2, text::Fold(store::CurrentUser()));
    return !q.Step() || q.Int(0) != 0;
}

std::shared_ptr<Handle> FindHandle(HANDLE h) {
    // Only printer handles match; any other kind, or an unknown value, sets ERROR_INVALID_HANDLE
    // so callers just return FALSE.
    auto handle = LookupHandleAs<Handle>(h, HandleKind::Printer);
    if (!handle) SetLastError(ERROR_INVALID_HANDLE);
    return handle;
}

size_t Block::Append(const void* p, size_t n, size_t align) {
    // Rounds the current size up to the alignment, so 37 with an alignment of 2 gives offset 38.
    // The gap byte is zero-filled by resize.
    size_t off = (data_.size() + align - 1) / align * align;
    data_.resize(off + n, 0);
    if (n) std::memcpy(data_.data() + off, p, n);
    return off;
}

void Block::Wide(size_t field, const std::u16string& s) {
    std::u16string z = s + u'\0';
    // Appends the terminator and records the field to be patched with this text's offset in
    // Deliver.
    relocs_.emplace_back(field, Append(z.data(), z.size() * 2, 2));
}

void Block::Narrow(size_t field, const std::string& s) {
    relocs_.emplace_back(field, Append(s.c_str(), s.size() + 1, 1));
}

void Block::Text(size_t field, const std::u16string& s, bool narrow) {
    if (narrow) Narrow(field, text::ToAnsi(s));
    else Wide(field, s);
}

void Block::Bytes(size_t field, const std::vector<uint8_t>& bytes) {
    // Raw bytes are aligned to a pointer's size.
    relocs_.emplace_back(field, Append(bytes.data(), bytes.size(), alignof(void*)));
}

// The needed size is written before the buffer check, so a null or short buffer still tells the
// caller how much to allocate.
BOOL Block::Deliver(LPBYTE out, DWORD cbBuf, LPDWORD pcbNeeded) const {
    if (!pcbNeeded) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *pcbNeeded = Size();
    if (!out || cbBuf < Size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(out, data_.data(), data_.size());
    // Each recorded field gets the absolute address of its target inside the caller's buffer, so
    // the pointers are valid only in that buffer.
    for (auto [field, target] : relocs_) {
        const BYTE* addr = out + target;
        std::memcpy(out + field, &addr, sizeof addr);
    }
    return TRUE;
}

std::u16string DriverDirectoryWindows() {
    std::string dir = config::DriverDirectory();
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    std::string w = config::ToWindowsPath(dir);
    while (w.size() > 3 && w.back() == '\\') w.pop_back();
    return text::FromUtf8(w);
}

std::u16string DriverFilePath(const std::string& file) {
    if (file.find('\\') != std::string::npos) return text::FromUtf8(file);  // already a Windows path
    if (!file.empty() && file[0] == '/') return text::FromUtf8(config::ToWindowsPath(file));
    return DriverDirectoryWindows() + u"\\" + text::FromUtf8(file);
}

}  // namespace delvo::spool

// ---- administration ------------------------------------------------------------------

namespace delvo::spooler {

using spool::Fail;
using store::Stmt;

const std::vector<Model>& Models() {
    // The third value is the lowest driver version a model accepts; AddPrinter compares it with
    // the spec's file version. The first entry serves as the default printer's model.
    static const std::vector<Model> models = {
        {1, "Norva Delvo-A Advanced"},
        {2, "Norva Delvo-B Advanced"},
        {5, "Norva Delvo-C Advanced"},
        // The high-end model: only the Windows 2000 driver set knows it.
        {6, "Norva Delvo-D Advanced", 3},
    };
    return models;
}

const Model* FindModel(const std::string& name) {
    for (const auto& m : Models())
        if (name == m.name) return &m;
    return nullptr;
}

// Nt351 and any value outside the enum fall through to the oldest set, version 1. Versions 2 and 3
// match the minimum versions in Models.
DriverFiles FilesOf(Generation generation) {
    switch (generation) {
    case Generation::Nt40: return {"gfx40k.dll", "ui40.dll", "ui40.dll", 2};
    case Generation::Win2000: return {"gfxentry.dll", "uimono.dll", "delvo.dat", 3};
    case Generation::Nt351: break;
    }
    return {"gfx351.dll", "ui351.dll", "ui351.dll", 1};
}

// The name, model, driver version and port are checked before the store is touched. The existence
// test runs inside Admin, so checking and inserting happen under one lock and transaction.
bool AddPrinter(const PrinterSpec& spec, std::string* error) {
    std::string why;
    if (!spool::ValidName(spec.name, &why)) return Fail(error, why);
    const Model* model = FindModel(spec.model);
    if (!model) {
        std::string known;
        // The error lists every known model name, quoted and comma-separated.
        for (const auto& m : Models()) known += std::string(known.empty() ? "" : ", ") + "\"" + m.name + "\"";
        return Fail(error, "unknown model \"" + spec.model + "\" (known models: " + known + ")");
    }
    if (spec.files.version < model->minVersion)
        return Fail(error, "model \"" + spec.model + "\" is served only by the win2000 driver");
    if (spool::ParsePort(spec.port, text::FromUtf8(spec.name)).kind == spool::PortAddress::Invalid)
        return Fail(error, "port \"" + spec.port +
                               "\" is neither host:port, tcp://host:port, FILE:, FILE:<path> nor an absolute path");
    return spool::Admin(error, [&] {
        if (spool::LoadPrinter(text::FromUtf8(spec.name)))
            return Fail(error, "a printer named '" + spec.name + "' exists already");
        spool::InsertPrinter(spec);
        return true;
    });
}

// The rights rows are keyed by the folded name, and the data key is removed with the printer, so a
// new printer of the same name starts with neither.
bool RemovePrinter(const std::string& name, std::string* error) {
    return spool::Admin(error, [&] {
        auto p = spool::LoadPrinter(text::FromUtf8(name));
        if (!p) return Fail(error, "no printer named '" + name + "'");
        Stmt("DELETE FROM printers WHERE id = ?").Bind(1, p->id).Run();
        Stmt("DELETE FROM printer_rights WHERE printer = ?").Bind(1, text::Fold(p->name)).Run();
        if (reg::KeyId key = spool::PrinterKey(p->name)) reg::DeleteTree(key);
        return true;
    });
}

// The port is checked before the update, so an invalid port never reaches the store.
bool SetPort(const std::string& name, const std::string& port, std::string* error) {
    if (spool::ParsePort(port, text::FromUtf8(name)).kind == spool::PortAddress::Invalid)
        return Fail(error, "port \"" + port + "\" is not a TCP endpoint, FILE: port or absolute path");
    return spool::UpdatePrinter(name, "UPDATE printers SET port = ?1 WHERE fold = ?99",
                                [&](Stmt& q) { q.Bind(1, port); }, error);
}

bool SetComment(const std::string& name, const std::string& comment, std::string* error) {
    return spool::UpdatePrinter(name, "UPDATE printers SET comment = ?1 WHERE fold = ?99",
                                [&](Stmt& q) { q.Bind(1, comment); }, error);
}

bool SetDevmode(const std::string& name, const std::vector<uint8_t>& devmode, std::string* error) {
    return spool::UpdatePrinter(name, "UPDATE printers SET devmode = ?1 WHERE fold = ?99", [&](Stmt& q) {
        // An empty devmode is stored as NULL.
        if (devmode.empty()) q.BindNull(1);
        else q.BindBlob(1, devmode.data(), devmode.size());
    }, error);
}

bool SetDriverFiles(const std::string& name, const DriverFiles& f, std::string* error) {
    return spool::UpdatePrinter(name,
                                "UPDATE printers SET driver_file = ?1, config_file = ?2, data_file = ?3, "
                                "driver_version = ?4 WHERE fold = ?99",
                                [&](Stmt& q) {
                                    q.Bind(1, f.driverFile).Bind(2, f.configFile).Bind(3, f.dataFile)
                                        .Bind(4, f.version);
                                }, error);
}

std::vector<PrinterRecord> ListPrinters() {
    std::vector<PrinterRecord> out;
    store::Guard g = store::Lock();
    // Ordered by folded name, so the list is sorted case-insensitively.
    Stmt q(std::string(spool::kPrinterColumns) + "ORDER BY fold");
    while (q.Step()) out.push_back(spool::ToRecord(spool::FromRow(q)));
    return out;
}

std::optional<PrinterRecord> FindPrinter(const std::string& name) {
    store::Guard g = store::Lock();
    auto p = spool::LoadPrinter(text::FromUtf8(name));
    if (!p) return std::nullopt;
    return spool::ToRecord(*p);
}

std::vector<DataValue> PrinterData(const std::string& name) {
    std::vector<DataValue> out;
    store::Guard g = store::Lock();
    reg::KeyId key = reg::FindKey(reg::PrinterKeyParent(), reg::PrinterDataPath(text::FromUtf8(name)));
    // A printer without a data key, or an unknown name, gives an empty list.
    if (!key) return out;
    for (auto& v : reg::Values(key)) out.push_back(DataValue{text::ToUtf8(v.name), v.type, std::move(v.data)});
    return out;
}

bool SetChangeRights(const std::string& printer, const std::string& user, bool mayChange, std::string* error) {
    return spool::Admin(error, [&] {
        if (!spool::LoadPrinter(text::FromUtf8(printer))) return Fail(error, "no printer named '" + printer + "'");
        // An empty user writes the "*" row, which MayChange uses for users who have no row of
        // their own. INSERT OR REPLACE overwrites a row that conflicts with the new one.
        Stmt("INSERT OR REPLACE INTO printer_rights(printer, user, may_change) VALUES(?, ?, ?)")
            .Bind(1, text::FoldUtf8(printer)).Bind(2, user.empty() ? std::string("*") : text::FoldUtf8(user))
            .Bind(3, mayChange ? 1 : 0).Run();
        return true;
    });
}

void ResetStore() { store::ResetAll(); }

namespace hooks {
// Affects every printer until called again with false.
void DenyChanges(bool deny) { spool::g_denyChanges = deny; }
}  // namespace hooks

}  // namespace delvo::spooler

// ---- the platform calls -------------------------------------------------------------------

using namespace delvo;

// A null pDefault counts as no defaults, which gives the open its default access.
WINBASEAPI BOOL WINAPI OpenPrinterA(LPSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSA pDefault) {
    return spool::OpenPrinterImpl(spool::NameOf(pPrinterName), phPrinter, pDefault != nullptr,
                                  pDefault ? pDefault->DesiredAccess : 0);
}

WINBASEAPI BOOL WINAPI OpenPrinterW(LPWSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSW pDefault) {
    return spool::OpenPrinterImpl(spool::NameOf(pPrinterName), phPrinter, pDefault != nullptr,
                                  pDefault ? pDefault->DesiredAccess : 0);
}

WINBASEAPI BOOL WINAPI ClosePrinter(HANDLE hPrinter) {
    // Only printer handles: a file handle is not closed here.
    if (!spool::FindHandle(hPrinter)) return FALSE;
    return CloseKernelHandle(hPrinter);
}

// The A and W forms share one implementation; the flag picks ANSI or UTF-16 strings in the
// returned block.
WINBASEAPI BOOL WINAPI GetPrinterA(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded) {
    return spool::GetPrinterImpl(hPrinter, Level, pPrinter, cbBuf, pcbNeeded, true);
}

WINBASEAPI BOOL WINAPI GetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded) {
    return spool::GetPrinterImpl(hPrinter, Level, pPrinter, cbBuf, pcbNeeded, false);
}

WINBASEAPI BOOL WINAPI GetPrinterDriverA(HANDLE hPrinter, LPSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo,
                                         DWORD cbBuf, LPDWORD pcbNeeded) {
    return spool::GetDriverImpl(hPrinter, spool::NameOf(pEnvironment), Level, pDriverInfo, cbBuf, pcbNeeded, true);
}

WINBASEAPI BOOL WINAPI GetPrinterDriverW(HANDLE hPrinter, LPWSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo,
                                         DWORD cbBuf, LPDWORD pcbNeeded) {
    return spool::GetDriverImpl(hPrinter, spool::NameOf(pEnvironment), Level, pDriverInfo, cbBuf, pcbNeeded, false);
}

WINBASEAPI BOOL WINAPI GetPrinterDriverDirectoryA(LPSTR pName, LPSTR pEnvironment, DWORD Level,
                                                  LPBYTE pDriverDirectory, DWORD cbBuf, LPDWORD pcbNeeded) {
    return spool::DriverDirImpl(spool::NameOf(pName), spool::NameOf(pEnvironment), Level, pDriverDirectory, cbBuf,
                                pcbNeeded, true);
}

WINBASEAPI BOOL WINAPI GetPrinterDriverDirectoryW(LPWSTR pName, LPWSTR pEnvironment, DWORD Level,
                                                  LPBYTE pDriverDirectory, DWORD cbBuf, LPDWORD pcbNeeded) {
    return spool::DriverDirImpl(spool::NameOf(pName), spool::NameOf(pEnvironment), Level, pDriverDirectory, cbBuf,
                                pcbNeeded, false);
}

WINBASEAPI DWORD WINAPI GetPrinterDataA(HANDLE hPrinter, LPSTR pValueName, LPDWORD pType, LPBYTE pData, DWORD nSize,
                                        LPDWORD pcbNeeded) {
    return spool::GetDataImpl(hPrinter, spool::NameOf(pValueName), pType, pData, nSize, pcbNeeded, true);
}

WINBASEAPI DWORD WINAPI GetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, LPDWORD pType, LPBYTE pData,
                                        DWORD nSize, LPDWORD pcbNeeded) {
    return spool::GetDataImpl(hPrinter, spool::NameOf(pValueName), pType, pData, nSize, pcbNeeded, false);
}

// For the A form, SetDataImpl widens the data with WidenData before storing it.
WINBASEAPI DWORD WINAPI SetPrinterDataA(HANDLE hPrinter, LPSTR pValueName, DWORD Type, LPBYTE pData, DWORD cbData) {
    return spool::SetDataImpl(hPrinter, spool::NameOf(pValueName), Type, pData, cbData, true);
}

WINBASEAPI DWORD WINAPI SetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, DWORD Type, LPBYTE pData,
                                        DWORD cbData) {
    return spool::SetDataImpl(hPrinter, spool::NameOf(pValueName), Type, pData, cbData, false);
}
