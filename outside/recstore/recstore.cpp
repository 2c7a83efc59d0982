// The tag-file store (see recstore.h).
#include "recstore.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>
#include "delvo/platform_config.h"

namespace {

// Every store file begins with these four bytes; ReadFile refuses a file that does not, and
// Serialise writes them.
const char kMagic[4] = {'N', 'V', 'T', 'G'};

// One record from either file; master tells which file it came from, and only records with master
// false are ever written back.
struct Record {
    WORD id = 0;
    WORD kind = 0;
    bool master = false;
    std::string name;
    std::vector<BYTE> data;
};

// The object behind a handle. The reserved bytes place lang at NVTAG_STORE_LANG_OFFSET for callers
// that write into it, and the store's own code never reads lang. records and userPath are owned
// here and freed by NVTAGCloseTag.
struct Store {
    BYTE reserved[NVTAG_STORE_LANG_OFFSET];
    DWORD lang;
    std::vector<Record>* records;
    std::string* userPath;   // Linux path
};
static_assert(offsetof(Store, lang) == NVTAG_STORE_LANG_OFFSET);

// Appends the value's bytes in the host's byte order.
void Put16(std::string& out, WORD v) { out.append((const char*)&v, 2); }
void Put32(std::string& out, DWORD v) { out.append((const char*)&v, 4); }

// Reads a store file; a missing file is an empty one, a malformed one is
// refused. The file is outside data (a user file may come from anywhere):
// every length is checked against the bytes left, one at a time, so no sum
// of lengths can wrap on a 32-bit size_t.
bool ReadFile(const std::string& linuxPath, bool master, std::vector<Record>& out) {
    // A file that cannot be opened counts as empty, not as an error.
    std::ifstream f(linuxPath, std::ios::binary);
    if (!f)
        return true;
    std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (bytes.empty())
        return true;
    size_t at = 0;
    // at never passes bytes.size(), so the subtraction cannot wrap; a short read leaves at
    // unchanged and fails the whole file.
    auto take = [&](void* dst, size_t n) {
        if (bytes.size() - at < n)
            return false;
        std::memcpy(dst, bytes.data() + at, n);
        at += n;
        return true;
    };
    char magic[4];
    DWORD version = 0, count = 0;
    // Header: magic, then the version (only 1 is accepted), then the record count.
    if (!take(magic, 4) || std::memcmp(magic, kMagic, 4) != 0 || !take(&version, 4) || version != 1 ||
        !take(&count, 4))
        return false;
    // count comes from the file and is not used to reserve space, so a huge count only means more
    // reads until the bytes run out and the file is refused.
    for (DWORD i = 0; i < count; ++i) {
        Record r;
        WORD nameLen = 0;
        DWORD dataLen = 0;
        if (!take(&r.id, 2) || !take(&r.kind, 2) || !take(&nameLen, 2) || !take(&dataLen, 4))
            return false;
        if (bytes.size() - at < nameLen)
            return false;
        r.name.assign(bytes.data() + at, nameLen);
        at += nameLen;
        if (bytes.size() - at < dataLen)
            return false;
        const BYTE* data = (const BYTE*)bytes.data() + at;
        r.data.assign(data, data + dataLen);
        at += dataLen;
        // Records keep file order, and the master file is read before the user file, so user
        // records follow master ones in the list.
        r.master = master;
        out.push_back(std::move(r));
    }
    return true;
}

// Writes the header and the records in the order given; the name length goes out as 16 bits and
// the data length as 32.
std::string Serialise(const std::vector<const Record*>& records) {
    std::string out(kMagic, 4);
    Put32(out, 1);
    Put32(out, DWORD(records.size()));
    for (const Record* r : records) {
        Put16(out, r->id);
        Put16(out, r->kind);
        Put16(out, WORD(r->name.size()));
        Put32(out, DWORD(r->data.size()));
        out += r->name;
        out.append((const char*)r->data.data(), r->data.size());
    }
    return out;
}

// Written beside the file and renamed over it, so a failed write never
// leaves half a store behind.
bool WriteWhole(const std::string& linuxPath, const std::string& bytes) {
    // The temporary file is replaced on every write; rename swaps it in as one step, and a failed
    // rename removes it.
    const std::string tmp = linuxPath + ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        if (!f)
            return false;
        f.write(bytes.data(), std::streamsize(bytes.size()));
        if (!f.flush())
            return false;
    }
    if (std::rename(tmp.c_str(), linuxPath.c_str()) != 0) {
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

Store* S(HANDLE h) { return (Store*)h; }

// The store's calls are a C interface: a failed allocation becomes the
// call's failure result instead of an exception through the caller.
template <class R, class F>
R Guarded(R failure, F f) {
    try {
        return f();
    } catch (const std::exception&) {
        return failure;
    }
}

// memcpy that takes an empty source (an empty vector's data() may be null).
void CopyBytes(void* dst, const void* src, size_t n) {
    if (n)
        std::memcpy(dst, src, n);
}

// The record in effect for an id: a user record shadows the master one.
Record* Find(Store* s, WORD id, WORD kind) {
    // A user record replaces any earlier find, a master one only an empty one: for [master 5, user
    // 5] or [user 5, master 5] the user record wins; of two masters the first stays, of two user
    // records the last.
    Record* found = nullptr;
    for (Record& r : *s->records)
        if (r.id == id && r.kind == kind && (!found || !r.master))
            found = &r;
    return found;
}

// Whether the master file holds a record of the id: a user's change of it
// still counts as built-in (its name and class stay the master's).
bool FromMaster(Store* s, WORD id, WORD kind) {
    // Scans the whole list, since the record in effect may be a user copy.
    for (const Record& r : *s->records)
        if (r.id == id && r.kind == kind && r.master)
            return true;
    return false;
}

bool SaveUser(Store* s) {
    // Collects the user records in list order and rewrites the whole user file from them.
    std::vector<const Record*> user;
    for (const Record& r : *s->records)
        if (!r.master)
            user.push_back(&r);
    return WriteWhole(*s->userPath, Serialise(user));
}

// strnlen stops at NVTAG_NAME_MAX, so a 40-character name keeps its first 31, and a name with no
// terminator in its first 31 bytes is cut there.
std::string CutName(LPCSTR name) { return std::string(name, strnlen(name, NVTAG_NAME_MAX)); }

void SetIdWord(std::vector<BYTE>& data, WORD id) {
    // Stamps the id into the data's first two bytes in host order; data shorter than two bytes is
    // left as given.
    if (data.size() >= 2)
        std::memcpy(data.data(), &id, 2);
}

}  // namespace

// Every record is written whatever its source, with its name cut and its id stamped into its data;
// the whole file is replaced through WriteWhole.
BOOL NVTagWriteFile(LPCSTR windowsPath, const NVTagFileRecord* records, DWORD count) {
    return Guarded<BOOL>(FALSE, [&]() -> BOOL {
        std::vector<Record> list(count);
        std::vector<const Record*> ptrs;
        for (DWORD i = 0; i < count; ++i) {
            list[i].id = records[i].id;
            list[i].kind = records[i].kind;
            list[i].name = CutName(records[i].name);
            list[i].data.assign((const BYTE*)records[i].data, (const BYTE*)records[i].data + records[i].size);
            SetIdWord(list[i].data, list[i].id);
            ptrs.push_back(&list[i]);
        }
        return WriteWhole(delvo::config::ToLinuxPath(windowsPath), Serialise(ptrs));
    });
}

extern "C" int NVTAGOpenTag(HANDLE* out, LPCSTR masterPath, LPCSTR userPattern) {
    // Fails before touching *out when any pointer is null; after that *out is null on every
    // failure.
    if (!out || !masterPath || !userPattern)
        return 0;
    *out = nullptr;
    std::string pattern = userPattern;
    const size_t at = pattern.find("%d");
    if (at == std::string::npos)
        return 0;
    // Only the first %d is replaced: with NVTAG_USER_NUMBER 0, a pattern ending in U%d.WMU becomes
    // U0.WMU.
    pattern.replace(at, 2, std::to_string(NVTAG_USER_NUMBER));
    return Guarded(0, [&] {
        auto records = std::make_unique<std::vector<Record>>();
        const std::string user = delvo::config::ToLinuxPath(pattern);
        // Master first, then user, as Find relies on; a malformed file in either fails the open,
        // and the unique_ptr frees the records read so far.
        if (!ReadFile(delvo::config::ToLinuxPath(masterPath), true, *records) || !ReadFile(user, false, *records))
            return 0;
        auto userPath = std::make_unique<std::string>(user);
        // The owning pointers are released only after the Store exists, so a failed allocation
        // here still frees both.
        auto* s = new Store{};
        s->records = records.release();
        s->userPath = userPath.release();
        *out = (HANDLE)s;
        return 1;
    });
}

extern "C" void NVTAGCloseTag(HANDLE h) {
    if (!h)
        return;
    // Frees what NVTAGOpenTag allocated; the handle must not be used again afterwards.
    delete S(h)->records;
    delete S(h)->userPath;
    delete S(h);
}

extern "C" int NVTAGGetSubID(HANDLE h, WORD* ids, DWORD count, WORD kind) {
    if (!h)
        return 0;
    return Guarded(0, [&] {
        std::vector<WORD> list;
        // Only the record in effect counts for each id, so a master record and the user's change
        // of it give one id.
        for (const Record& r : *S(h)->records)
            if (r.kind == kind && Find(S(h), r.id, kind) == &r)
                list.push_back(r.id);
        std::sort(list.begin(), list.end());
        // The return is the full count even when count is smaller; with ids null the call only
        // counts.
        if (ids)
            CopyBytes(ids, list.data(), std::min<size_t>(list.size(), count) * sizeof(WORD));
        return int(list.size());
    });
}

extern "C" int NVTAGGetSubName(HANDLE h, WORD id, LPSTR name, DWORD size, WORD kind) {
    Record* r = h ? Find(S(h), id, kind) : nullptr;
    // The buffer is emptied first, so it holds an empty string when there is no record.
    if (name && size)
        name[0] = 0;
    if (!r)
        return -1;
    // The file, not the writer, decides how long a stored name is: copy what
    // fits in the caller's buffer, terminator included.
    if (name && size) {
        // e.g. size 1 copies nothing and leaves just the terminator, while a 31-byte name with
        // size 32 fits whole.
        const size_t n = std::min<size_t>(r->name.size(), size - 1);
        CopyBytes(name, r->name.data(), n);
        name[n] = 0;
    }
    // A user record that shadows a master one still answers 1.
    return r->master || FromMaster(S(h), id, kind) ? 1 : 0;
}

extern "C" int NVTAGGetSubstance(HANDLE h, WORD id, void* buffer, DWORD size, WORD kind) {
    Record* r = h ? Find(S(h), id, kind) : nullptr;
    if (!r || !buffer)
        return 0;
    // Copies the smaller of the record's length and size, and answers 1 even when the record was
    // cut.
    const DWORD n = DWORD(r->data.size()) < size ? DWORD(r->data.size()) : size;
    CopyBytes(buffer, r->data.data(), n);
    // The id is stamped over the first two bytes copied, so they match id whatever the file held
    // there.
    if (n >= 2)
        std::memcpy(buffer, &id, 2);
    return 1;
}

extern "C" int NVTAGSubChange(HANDLE h, WORD id, const void* record, DWORD size, WORD kind) {
    // Only an existing record in effect can be changed; its name and kind are kept.
    Record* r = h && record ? Find(S(h), id, kind) : nullptr;
    if (!r)
        return 0;
    return Guarded(0, [&] {
        Record changed = *r;
        changed.master = false;
        changed.data.assign((const BYTE*)record, (const BYTE*)record + size);
        SetIdWord(changed.data, id);
        // A copy of the whole list is kept so that a failed save puts back exactly the earlier
        // state.
        std::vector<Record> before = *S(h)->records;
        // A master record is never changed in place: the user copy is appended and shadows it
        // through Find; a user record is replaced where it is.
        if (r->master)
            S(h)->records->push_back(std::move(changed));
        else
            *r = std::move(changed);
        if (!SaveUser(S(h))) {
            *S(h)->records = std::move(before);
            return 0;
        }
        return 1;
    });
}

extern "C" int NVTAGSubDelete(HANDLE h, WORD id, WORD kind) {
    if (!h)
        return 0;
    return Guarded(0, [&] {
        auto& list = *S(h)->records;
        std::vector<Record> before = list;
        bool removed = false;
        // Only a user record is removed, the first matching one; master records cannot be deleted,
        // and removing the user change of a master record brings the master one back into effect.
        for (auto it = list.begin(); it != list.end(); ++it)
            if (it->id == id && it->kind == kind && !it->master) {
                list.erase(it);
                removed = true;
                break;
            }
        if (!removed)
            return 0;
        if (!SaveUser(S(h))) {
            list = std::move(before);
            return 0;
        }
        return 1;
    });
}

extern "C" int NVTAGSubInsert(HANDLE h, const void* record, LPCSTR name, DWORD size, WORD kind) {
    // A name already in effect for this kind, compared after cutting to NVTAG_NAME_MAX, refuses
    // the insert.
    if (!h || !record || !name || !name[0] || NVTAGGetIDFromName(h, name, kind) != 0xFFFF)
        return 0;
    return Guarded(0, [&] {
        WORD id = 0;
        // The new id is one above the highest id of any kind in either file: highest 41 gives 42.
        // At 0xFFFE or more the insert fails, so a new id is at most 0xFFFE and never the 0xFFFF
        // not-found value.
        for (const Record& r : *S(h)->records)
            if (r.id > id)
                id = r.id;
        if (id >= 0xFFFE)
            return 0;
        Record r;
        r.id = WORD(id + 1);
        r.kind = kind;
        r.name = CutName(name);
        r.data.assign((const BYTE*)record, (const BYTE*)record + size);
        SetIdWord(r.data, r.id);
        S(h)->records->push_back(r);
        if (!SaveUser(S(h))) {
            S(h)->records->pop_back();
            return 0;
        }
        // The id is at least 1, so a success never answers 0.
        return int(r.id);
    });
}

extern "C" WORD NVTAGGetIDFromName(HANDLE h, LPCSTR name, WORD kind) {
    if (!h || !name)
        return 0xFFFF;
    return Guarded<WORD>(0xFFFF, [&]() -> WORD {
        // Cut like stored names, so a longer name still finds the record it was saved under.
        const std::string key = CutName(name);
        for (const Record& r : *S(h)->records)
            if (r.kind == kind && r.name == key && Find(S(h), r.id, kind) == &r)
                return r.id;
        return 0xFFFF;
    });
}

// Master and user records are always read together and nothing needs merging.
extern "C" int NVTAGMergeDat(HANDLE h, int) { return h ? 1 : 0; }

namespace {

// Ordinals 1 to 10 follow the declaration order in recstore.h.
const DelvoExport kExports[] = {
    {"NVTAGOpenTag", 1, DelvoProc(&NVTAGOpenTag)},
    {"NVTAGCloseTag", 2, DelvoProc(&NVTAGCloseTag)},
    {"NVTAGGetSubID", 3, DelvoProc(&NVTAGGetSubID)},
    {"NVTAGGetSubName", 4, DelvoProc(&NVTAGGetSubName)},
    {"NVTAGGetSubstance", 5, DelvoProc(&NVTAGGetSubstance)},
    {"NVTAGSubChange", 6, DelvoProc(&NVTAGSubChange)},
    {"NVTAGSubDelete", 7, DelvoProc(&NVTAGSubDelete)},
    {"NVTAGSubInsert", 8, DelvoProc(&NVTAGSubInsert)},
    {"NVTAGGetIDFromName", 9, DelvoProc(&NVTAGGetIDFromName)},
    {"NVTAGMergeDat", 10, DelvoProc(&NVTAGMergeDat)},
};

// The table carries exports only; its resource and string lists are empty.
const DelvoModuleTable kTable = {kExports, DWORD(sizeof kExports / sizeof kExports[0]), nullptr, 0, nullptr, 0,
                                 nullptr};

}  // namespace

const DelvoModuleTable* NVRecStoreModuleTable() { return &kTable; }
