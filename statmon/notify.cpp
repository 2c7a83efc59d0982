/*
 * Decides, from the user's per-printer settings, whether a status of a given notification class
 * calls for a message and a sound, and plays the model's wave files. CSoundTable is built once
 * from the model profile's WVV entries and the driver's InstallPath; PlaySound then only looks up
 * an index and starts the file asynchronously.
 */
#include "notify.h"

#include <cstdio>
#include <strings.h>

#include "app.h"
#include "language.h"
#include "regkey.h"
#include "win/shell.h"

namespace statmon {

// Both outputs are zeroed first, so every early return leaves them 0 unless SoundNotifyEnable was
// already read. Class 12 always asks for a message without opening Notify; any other class reads a
// three-digit value, e.g. class 7 reads "007".
int DecideNotification(const char* name, const char* path, int notifyClass, int* sound, int* message) {
    *sound = 0;
    *message = 0;
    std::string keyPath;
    if (FindPrinterKey(name, path, &keyPath) != 0) return 1;
    CRegistryKey key(HKEY_CURRENT_USER, keyPath);
    if (!key.IsOpen()) return 1;
    *sound = int(key.QueryDword("SoundNotifyEnable", 0));
    if (notifyClass == 12) {
        *message = 1;
    } else {
        CRegistryKey notify(HKEY_CURRENT_USER, keyPath + "\\Notify");
        if (!notify.IsOpen()) return 1;
        char valueName[16];
        std::snprintf(valueName, sizeof valueName, "%03d", notifyClass);
        *message = int(notify.QueryDword(valueName, 0));
    }
    *sound &= *message;
    return 0;
}

// Slot 0 of the 1000 names is never filled, so index 0 never plays; WVV001 to WVV999 fill slots 1
// to 999.
CSoundTable::CSoundTable(const char* model) : names_(1000) {
    CModelProfile profile(model, true);
    for (int i = 1; i <= 999; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "WVV%03d", i);
        names_[size_t(i)] = profile.GetString(key, "", 256);
    }
    if (App().driverKeyPath.empty()) ShowNotice(kNoCommonKeyNotice);
    if (!App().driverKeyPath.empty()) {
        CRegistryKey driver(HKEY_LOCAL_MACHINE, App().driverKeyPath);
        folder_ = driver.QueryString("InstallPath", "", 256);
    }
    available_ = !folder_.empty();
}

int CSoundTable::PlaySound(int index) {
    if (!available_ || index < 0 || index > 999) return 0;
    const std::string& name = names_[size_t(index)];
    // Only names ending in "wav" in any case play; an empty or two-character name returns 0.
    if (name.size() < 3 || strcasecmp(name.c_str() + name.size() - 3, "wav") != 0) return 0;
    std::string file = folder_ + "\\" + name;
    return PlaySoundA(file.c_str(), nullptr, SND_FILENAME | SND_ASYNC | SND_NODEFAULT | SND_NOSTOP);
}

void CSoundTable::StopSound() { PlaySoundA(nullptr, nullptr, SND_PURGE); }

}  // namespace statmon
