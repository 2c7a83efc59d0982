/*
 * Keeps registry keys as rows of reg_keys (parent, original name and case-folded name) and their
 * values as rows of reg_values tied to a key id. A path is cut at backslashes and walked one
 * component at a time, each step matching the folded name under the previous id. RootKey and
 * CreateKey add rows inside a store::Transaction. Lookups by value name also use the folded form.
 * Values enumerate in row id order and subkeys in folded-name order. String data is held as
 * UTF-16, and NarrowData and WidenData convert it to and from the ANSI code page.
 */
#include "keys.h"

#include <cstring>

#include "../store/store.h"
#include "../store/text.h"

namespace delvo::reg {
namespace {

using store::Stmt;

// Empty components are dropped, so leading, trailing or doubled backslashes are ignored:
// "A\\\\B\\" gives {A, B}, and an empty path gives no parts. The views point into path, which must
// outlive them.
std::vector<std::u16string_view> Split(std::u16string_view path) {
    std::vector<std::u16string_view> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find(u'\\', start);
        if (end == std::u16string_view::npos) end = path.size();
        if (end > start) parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// Matching on the folded name makes lookups ignore case. Root keys have parent 0, and 0 is also
// the "not found" result.
KeyId Child(KeyId parent, std::u16string_view name) {
    Stmt q("SELECT id FROM reg_keys WHERE parent = ? AND fold = ?");
    q.Bind(1, parent).Bind(2, text::Fold(name));
    return q.Step() ? q.Int(0) : 0;
}

KeyId NewChild(KeyId parent, std::u16string_view name) {
    Stmt("INSERT INTO reg_keys(parent, name, fold) VALUES(?, ?, ?)")
        .Bind(1, parent).Bind(2, text::ToUtf8(name)).Bind(3, text::Fold(name)).Run();
    return store::LastInsertId();
}

const char16_t* RootName(Root root) {
    // Any root other than LocalMachine maps to HKEY_USERS.
    return root == Root::LocalMachine ? u"HKEY_LOCAL_MACHINE" : u"HKEY_USERS";
}

}  // namespace

KeyId RootKey(Root root) {
    // Roots are keys with parent 0, made when first asked for.
    KeyId id = Child(0, RootName(root));
    // The common case returns here without opening a transaction.
    if (id) return id;
    store::Transaction t;
    id = NewChild(0, RootName(root));
    t.Commit();
    return id;
}

// An empty path returns parent itself.
KeyId FindKey(KeyId parent, std::u16string_view path) {
    KeyId id = parent;
    for (auto part : Split(path)) {
        id = Child(id, part);
        if (!id) return 0;
    }
    return id;
}

KeyId CreateKey(KeyId parent, std::u16string_view path, bool* created) {
    // Most keys exist already: find them without taking the write lock.
    if (KeyId id = FindKey(parent, path)) {
        if (created) *created = false;
        return id;
    }
    store::Transaction t;
    KeyId id = parent;
    bool made = false;
    for (auto part : Split(path)) {
        KeyId next = Child(id, part);
        // made reflects only the last component: "A\\B" with A present and B missing creates B and
        // reports true.
        made = next == 0;
        id = made ? NewChild(id, part) : next;
    }
    t.Commit();
    if (created) *created = made;
    return id;
}

bool KeyExists(KeyId key) {
    Stmt q("SELECT 1 FROM reg_keys WHERE id = ?");
    q.Bind(1, key);
    return q.Step();
}

void DeleteTree(KeyId key) {
    store::Transaction t;
    // Depth-first: each listed subkey is found again by name and removed with its own subtree
    // before this key's values and row go.
    for (const auto& name : Subkeys(key)) DeleteTree(Child(key, name));
    Stmt("DELETE FROM reg_values WHERE key = ?").Bind(1, key).Run();
    Stmt("DELETE FROM reg_keys WHERE id = ?").Bind(1, key).Run();
    t.Commit();
}

bool GetValue(KeyId key, std::u16string_view name, Value* out) {
    Stmt q("SELECT name, type, data FROM reg_values WHERE key = ? AND fold = ?");
    q.Bind(1, key).Bind(2, text::Fold(name));
    // out may be null to test only for existence. The returned name keeps its stored spelling.
    if (!q.Step()) return false;
    if (out) {
        out->name = text::FromUtf8(q.Text(0));
        out->type = static_cast<DWORD>(q.Int(1));
        out->data = q.Blob(2);
    }
    return true;
}

void SetValue(KeyId key, std::u16string_view name, DWORD type, const void* data, size_t size) {
    store::Transaction t;
    Stmt up("UPDATE reg_values SET type = ?, data = ? WHERE key = ? AND fold = ?");
    up.Bind(1, type).BindBlob(2, data, size).Bind(3, key).Bind(4, text::Fold(name)).Run();
    // No row changed means the value is new. Updating in place keeps the row id, which fixes the
    // value's place in the order, and keeps the spelling of the name from the first write.
    if (store::Changes() == 0) {
        Stmt("INSERT INTO reg_values(key, name, fold, type, data) VALUES(?, ?, ?, ?, ?)")
            .Bind(1, key).Bind(2, text::ToUtf8(name)).Bind(3, text::Fold(name)).Bind(4, type)
            .BindBlob(5, data, size).Run();
    }
    t.Commit();
}

bool DeleteValue(KeyId key, std::u16string_view name) {
    store::Transaction t;
    Stmt("DELETE FROM reg_values WHERE key = ? AND fold = ?").Bind(1, key).Bind(2, text::Fold(name)).Run();
    // True only when a row was actually removed.
    bool gone = store::Changes() > 0;
    t.Commit();
    return gone;
}

std::vector<Value> Values(KeyId key) {
    std::vector<Value> out;
    // Row ids give the values in the order they were first created.
    Stmt q("SELECT name, type, data FROM reg_values WHERE key = ? ORDER BY id");
    q.Bind(1, key);
    while (q.Step()) out.push_back(Value{text::FromUtf8(q.Text(0)), static_cast<DWORD>(q.Int(1)), q.Blob(2)});
    return out;
}

std::vector<std::u16string> Subkeys(KeyId key) {
    std::vector<std::u16string> out;
    // Sorted by folded name, so case does not affect the order. The names come back in their
    // stored spelling.
    Stmt q("SELECT name FROM reg_keys WHERE parent = ? ORDER BY fold");
    q.Bind(1, key);
    while (q.Step()) out.push_back(text::FromUtf8(q.Text(0)));
    return out;
}

bool IsStringType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

std::vector<uint8_t> NarrowData(const Value& v) {
    if (!IsStringType(v.type)) return v.data;
    // The bytes are read as UTF-16 units, and an odd trailing byte is dropped: 7 bytes give 3
    // units.
    std::u16string w(v.data.size() / 2, u'\0');
    if (!w.empty()) std::memcpy(w.data(), v.data.data(), w.size() * 2);
    std::string a = text::ToAnsi(w);
    return std::vector<uint8_t>(a.begin(), a.end());
}

std::vector<uint8_t> WidenData(DWORD type, const void* data, size_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    // Null data gives an empty vector whatever size says. Other non-string data is copied byte for
    // byte.
    if (!IsStringType(type) || !p) return std::vector<uint8_t>(p, p + (p ? size : 0));
    std::u16string w = text::FromAnsi(std::string_view(static_cast<const char*>(data), size));
    // Each UTF-16 unit takes two bytes, so three ANSI characters that convert to three units take
    // 6 bytes.
    std::vector<uint8_t> out(w.size() * 2);
    if (!w.empty()) std::memcpy(out.data(), w.data(), out.size());
    return out;
}

std::u16string PrinterDataPath(std::u16string_view printer) {
    // Relative to PrinterKeyParent: printer "P" gives "P\\PrinterDriverData".
    return std::u16string(printer) + u"\\PrinterDriverData";
}

KeyId PrinterKeyParent() {
    // Creates any missing keys on the way, so printer data can be written the first time it is
    // asked for.
    return CreateKey(RootKey(Root::LocalMachine), u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers", nullptr);
}

}  // namespace delvo::reg
