#pragma once
// The probe library's input devices: sources of samples, arrays of doubles
// with one value per channel (three per marker for a marker device). The base
// class gives the channel count, the life cycle (Startup, Activate,
// Deactivate, Shutdown) and a process-wide register in which equal devices of
// several owners are shared. Subclasses read samples from a text file, produce
// random samples or the process clock, or forward everything to a device
// described in another file. The marker device is TN3DDevice.h.
//
//   TFileInputDevice file(dataPath, 3);        // lines "1 2 3;" replayed endlessly
//   if (!file.Startup()) ...                   // "Error Opening <name>" reported
//   std::vector<double> sample(file.GetNumChannels());
//   while (file.GetData(sample.data())) ...
//
// Every device of the text form belongs to the input-device family (root
// keyword "NONE"). A device has at most kMaxChannels channels; a text that
// names more is refused, so no sample buffer is sized by an unchecked count.
// The register is locked and may be used from any thread (Ostrel's link and
// calibration threads beside its window); a device and its data file are
// used by one thread at a time, their owner's.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "probe_calibration/TObject.h"
#include "settings/ZMarkerList.h"

class TInputDevice : public TObject {
    TOBJECT_CLASS(TInputDevice)

public:
    // The most channels a device may have: 1000 markers of three.
    static constexpr int kMaxChannels = 3000;
    // The most devices the register holds at once.
    static constexpr int kMaxRegisteredDevices = 39;

    explicit TInputDevice(int channels);
    TInputDevice(const TInputDevice& other) = default;

    // Enters the device in the register and returns the instance the caller
    // shares: a clone owned by the register. A device that matches an entry
    // (the entry's keyword and name are prefixes of its own) takes that entry
    // over with one user more; the instance it replaces stays valid for its
    // earlier users until the entry goes. Null, with
    // PROBELIB_DEVICEREGISTER_FULL raised, when the register is full.
    virtual TInputDevice* Register();
    // Removes one use: 0 while users remain, 1 when the entry went (its
    // instances are freed then, so the last user must not use them again);
    // 0 with PROBELIB_DEVICE_NOTREGISTERED raised for a device not registered.
    virtual int Unregister();
    virtual std::string GetName() const { return ""; }
    [[nodiscard]] virtual int Startup() { return 1; }
    virtual int IsStartedUp() { return 0; }
    [[nodiscard]] virtual int Shutdown();
    virtual void Activate() {}
    virtual int IsActive() { return 0; }
    virtual void Deactivate() {}
    [[nodiscard]] virtual int SetMarkerList(ZMarkerList list);
    virtual ZMarkerList GetMarkerList() { return ZMarkerList(); }
    virtual double GetSampleRate() { return 1.0; }
    // Writes GetNumChannels values into sample; 1 when a sample was delivered.
    [[nodiscard]] virtual int GetData(double* sample);
    virtual int IsValid(const double* sample, int first, int last);
    virtual int IsUsable(const double* sample, int first, int last);

    int GetNumChannels() const { return m_numChannels; }

protected:
    int m_numChannels;
};

// The register. Every function works on the entries in order.
void PrintDeviceRegister(std::ostream& stream);
TInputDevice* FindDevice(const std::string& keyword, const std::string& name);
[[nodiscard]] int StartupAll();
[[nodiscard]] int ShutdownAll();
void ActivateAll();
void DeactivateAll();
int GetRegisteredDeviceCount();

class TIndirectedInputDevice : public TInputDevice {
    TOBJECT_CLASS(TIndirectedInputDevice)

public:
    static constexpr int kMaxFileNameLength = 259;

    // An empty name forwards to a TInputDevice with 0 channels; otherwise the
    // target is read from the file (working directory); a file that does not
    // read leaves that empty device.
    explicit TIndirectedInputDevice(const std::string& fileName);
    TIndirectedInputDevice(const TIndirectedInputDevice& other);

    TInputDevice* Register() override { return m_target->Register(); }
    int Unregister() override { return m_target->Unregister(); }
    std::string GetName() const override { return m_target->GetName(); }
    [[nodiscard]] int Startup() override { return m_target->Startup(); }
    int IsStartedUp() override { return m_target->IsStartedUp(); }
    [[nodiscard]] int Shutdown() override { return m_target->Shutdown(); }
    void Activate() override { m_target->Activate(); }
    int IsActive() override { return m_target->IsActive(); }
    void Deactivate() override { m_target->Deactivate(); }
    double GetSampleRate() override { return m_target->GetSampleRate(); }
    [[nodiscard]] int GetData(double* sample) override { return m_target->GetData(sample); }
    int IsValid(const double* sample, int first, int last) override { return m_target->IsValid(sample, first, last); }
    int IsUsable(const double* sample, int first, int last) override { return m_target->IsUsable(sample, first, last); }
    void WriteMembers(std::ostream& stream) const override;
    void ReadMembers(std::istream& stream) override;

    const std::string& GetFileName() const { return m_fileName; }
    const TInputDevice& GetTarget() const { return *m_target; }

private:
    std::string m_fileName;
    std::unique_ptr<TInputDevice> m_target;   // owned, never null
};

class TFileInputDevice : public TInputDevice {
    TOBJECT_CLASS(TFileInputDevice)

public:
    static constexpr int kMaxFileNameLength = 79;
    static constexpr int kMaxLoopDepth = 10;

    // Samples of channels values from a text file: lines of numbers closed by
    // ";", blocks between a "#loop(n)" line and a "#endloop" line read n
    // times, the file replayed from its start when it runs out.
    TFileInputDevice(const std::string& fileName, int channels);
    TFileInputDevice(const TFileInputDevice& other);

    std::string GetName() const override { return m_fileName; }
    // Reads the whole file (regular files up to the loaders' size cap).
    [[nodiscard]] int Startup() override;
    int IsStartedUp() override { return m_open ? 1 : 0; }
    [[nodiscard]] int Shutdown() override;
    int IsActive() override { return IsStartedUp(); }
    // 0 when no sample reads; a "#endloop" without its "#loop" or loops nested
    // deeper than kMaxLoopDepth are shown as fatal (FatalError) and give 0.
    [[nodiscard]] int GetData(double* sample) override;
    void WriteMembers(std::ostream& stream) const override;
    void ReadMembers(std::istream& stream) override;

private:
    // Follows the "#" lines before the next sample; false after a fatal one.
    bool FollowCommands();
    void Rewind();

    std::string m_fileName;
    std::string m_text;
    std::unique_ptr<std::istringstream> m_stream;
    bool m_open = false;
    int m_loopDepth = -1;
    int m_loopCounter[kMaxLoopDepth] = {};
    std::streamoff m_loopStart[kMaxLoopDepth] = {};
};

class TRandomInputDevice : public TInputDevice {
    TOBJECT_CLASS(TRandomInputDevice)

public:
    explicit TRandomInputDevice(int channels) : TInputDevice(channels) {}
    int IsStartedUp() override { return 1; }
    int IsActive() override { return 1; }
    // Normally distributed values (mean 0, deviation 1).
    [[nodiscard]] int GetData(double* sample) override;
    void WriteMembers(std::ostream& stream) const override;
    void ReadMembers(std::istream& stream) override;
};

class TPCClockInputDevice : public TInputDevice {
    TOBJECT_CLASS(TPCClockInputDevice)

public:
    TPCClockInputDevice() : TInputDevice(1) {}
    std::string GetName() const override { return "PCCLOCKINPUTDEVICE"; }
    int IsStartedUp() override { return 1; }
    int IsActive() override { return 1; }
    // The process clock's ticks (ProcessClock.h) in element 0.
    [[nodiscard]] int GetData(double* sample) override;
};
