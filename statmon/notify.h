// The notification decision (message and sound by the per-printer
// settings) and the model's sound table.
#pragma once
#include <string>
#include <vector>

namespace statmon {

// Sets *sound and *message. 0 decided; 1 the per-printer key or its Notify
// subkey is missing (sound keeps SoundNotifyEnable when only Notify is).
int DecideNotification(const char* name, const char* path, int notifyClass, int* sound, int* message);

class CSoundTable {
public:
    explicit CSoundTable(const char* model);
    bool IsAvailable() const { return available_; }
    const std::string& Name(int index) const { return names_[size_t(index)]; }
    // The system's result of starting the sound; 0 when nothing was played.
    int PlaySound(int index);
    void StopSound();

private:
    std::string folder_;
    bool available_ = false;
    std::vector<std::string> names_;
};

}  // namespace statmon
