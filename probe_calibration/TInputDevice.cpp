/*
 * Implements devices that deliver samples of doubles, and a process-wide register through which
 * users share them. Register stores a clone under the device's keyword and name and counts its
 * users; the pointer it returns, not the original object, is the shared device. The register's
 * public functions work under one recursive lock. A file device needs Startup before GetData,
 * which follows loop commands in the text and plays it again from the start when it runs out. The
 * other devices take their target from a named file, draw random numbers or read the process
 * clock.
 */
#include "probe_calibration/TInputDevice.h"

#include <cstdint>
#include <iostream>
#include <istream>
#include <mutex>
#include <ostream>
#include <string_view>

#include "core/LeadingNumber.h"
#include "core/NoDestructor.h"
#include "core/Status.h"
#include "core/ZErrorReport.h"
#include "math/InputLiteral.h"
#include "math/RandomNumbers.h"
#include "probe_calibration/LibraryFiles.h"
#include "probe_calibration/LibraryMessages.h"
#include "probe_calibration/ProbeCalibrationErrors.h"
#include "probe_calibration/ProcessClock.h"
#include "probe_calibration/internal/IndirectionText.h"

namespace {

// One device shared by its users. Instances an entry was taken over from stay
// alive beside it: their earlier users may still hold them.
struct DeviceRegisterEntry {
    // Held by pointer, so the device keeps its address when the vector moves its entries. That is
    // why users are given the instance and not the entry.
    std::unique_ptr<TInputDevice> instance;
    std::vector<std::unique_ptr<TInputDevice>> replaced;
    int users = 0;
};

std::vector<DeviceRegisterEntry>& DeviceRegister()
{
    // Built on first use, so code running during static initialization can already register
    // devices. Callers hold DeviceRegisterSection while they use the returned reference.
    static std::vector<DeviceRegisterEntry> entries;
    return entries;
}

// Held by every use of the register: Ostrel's link and calibration threads
// share it beside the window's. Recursive, as a device's own life-cycle
// calls (made under it by StartupAll and the others) may register the
// devices it reads through. Never destroyed, so that a thread still running
// at the end of the program finds it.
std::recursive_mutex& DeviceRegisterSection()
{
    static NoDestructor<std::recursive_mutex> section;
    return *section;
}

bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// An entry matches a device when its keyword and name begin the device's.
bool EntryMatches(const TInputDevice& entry, const std::string& keyword, const std::string& name)
{
    // The match runs one way: an entry named "cam" answers for a device named "cam2", but an entry
    // "cam2" does not answer for "cam".
    return StartsWith(keyword, entry.GetKeyword()) && StartsWith(name, entry.GetName());
}

// Gives the first match in order of registration, or null. The pointer refers into the vector, so
// it goes stale when an entry is added or erased, and the caller must hold the lock for as long as
// it uses it.
DeviceRegisterEntry* FindEntry(const std::string& keyword, const std::string& name)
{
    for (DeviceRegisterEntry& entry : DeviceRegister()) {
        if (EntryMatches(*entry.instance, keyword, name)) return &entry;
    }
    return nullptr;
}

std::unique_ptr<TInputDevice> CloneDevice(const TInputDevice& device)
{
    // Clone hands over ownership of a TObject. The cast down holds because the clone of a device
    // is itself a device.
    return std::unique_ptr<TInputDevice>(static_cast<TInputDevice*>(device.Clone().release()));
}

// A channel count read from a text: refused beyond the limit before anything
// is sized by it.
bool AcceptChannelCount(int channels, const TObject* reporter)
{
    // Zero channels are accepted; a negative count is refused with the same error as one that is
    // too large.
    if (channels >= 0 && channels <= TInputDevice::kMaxChannels) return true;
    SetRootErrorFromMap(PROBELIB_TOOMANYCHANNELS, reporter, ErrorParameter("$CHANNELS", std::to_string(channels)));
    return false;
}

}  // namespace

// Class records and prototypes.

TOBJECT_FAMILY_RECORD(TInputDevice, "NONE", TObject, 0)
TOBJECT_CLASS_RECORD(TIndirectedInputDevice, "INPUTDEVICE", TInputDevice, TInputDevice, "")
TOBJECT_CLASS_RECORD(TFileInputDevice, "FILEINPUTDEVICE", TInputDevice, TInputDevice, "", 1)
TOBJECT_CLASS_RECORD(TRandomInputDevice, "RANDOMINPUTDEVICE", TInputDevice, TInputDevice, 1)
TOBJECT_CLASS_RECORD(TPCClockInputDevice, "PCCLOCKINPUTDEVICE", TInputDevice, TInputDevice)

// TInputDevice and the register

TInputDevice::TInputDevice(int channels) : m_numChannels(channels)
{
}

TInputDevice* TInputDevice::Register()
{
    std::lock_guard<std::recursive_mutex> lock(DeviceRegisterSection());
    const std::string keyword = GetKeyword();
    const std::string name = GetName();
    DeviceRegisterEntry* entry = FindEntry(keyword, name);
    if (entry == nullptr) {
        std::vector<DeviceRegisterEntry>& entries = DeviceRegister();
        // The limit applies to new entries. A device that matches an existing entry can still join
        // it when the register is full.
        if (entries.size() >= static_cast<size_t>(kMaxRegisteredDevices)) {
            SetRootErrorFromMap(PROBELIB_DEVICEREGISTER_FULL, this);
            return nullptr;
        }
        entries.push_back(DeviceRegisterEntry{CloneDevice(*this), {}, 1});
        return entries.back().instance.get();
    }
    // Registering the shared instance itself adds no user, so such a call must not be paired with
    // an Unregister, which would give back somebody else's use.
    if (entry->instance.get() == this) return this;
    // The old instance is moved aside before the new clone takes its place. Assigning over it
    // would delete a device that earlier users still point to.
    entry->replaced.push_back(std::move(entry->instance));
    entry->instance = CloneDevice(*this);
    ++entry->users;
    return entry->instance.get();
}

// Returns 1 when the entry was removed. A 0 means either that other users remain or, with an error
// set, that no entry matches.
int TInputDevice::Unregister()
{
    std::lock_guard<std::recursive_mutex> lock(DeviceRegisterSection());
    std::vector<DeviceRegisterEntry>& entries = DeviceRegister();
    DeviceRegisterEntry* entry = FindEntry(GetKeyword(), GetName());
    if (entry == nullptr) {
        SetRootErrorFromMap(PROBELIB_DEVICE_NOTREGISTERED, this);
        return 0;
    }
    if (entry->users > 1) {
        --entry->users;
        return 0;
    }
    // The last use removes the entry and deletes the instances it owns: a
    // pointer Register handed out is valid until the use it counted is given
    // back here. An instance kept past its last use would be a leak nothing
    // reaches again, since a later Register makes a new clone.
    entries.erase(entries.begin() + (entry - entries.data()));
    return 1;
}

int TInputDevice::Shutdown()
{
    // Deactivate is called just for an active device, so a second Shutdown does not repeat it.
    if (IsActive()) Deactivate();
    return 1;
}

int TInputDevice::SetMarkerList(ZMarkerList)
{
    return 1;
}

int TInputDevice::GetData(double*)
{
    // The base device reports success but leaves the sample as it was, so a caller must not expect
    // it to be filled.
    return 1;
}

int TInputDevice::IsValid(const double*, int, int)
{
    // Like IsUsable below, the base device accepts whatever it is asked about; a device that can
    // tell seen from unseen data has to override both.
    return 1;
}

int TInputDevice::IsUsable(const double*, int, int)
{
    return 1;
}

void PrintDeviceRegister(std::ostream& stream)
{
    std::lock_guard<std::recursive_mutex> lock(DeviceRegisterSection());
    const std::vector<DeviceRegisterEntry>& entries = DeviceRegister();
    stream << "TInputDevice Device Register contains " << entries.size() << " device(s) " << '\n';
    for (const DeviceRegisterEntry& entry : entries) {
        stream << entry.instance->GetName() << " of type " << entry.instance->GetKeyword() << " used by "
               << entry.users << " user(s)" << '\n';
    }
    stream << '\n';
}

// Looking a device up counts no user. The pointer lasts just as long as the uses others have
// registered, so a caller that wants to keep it should call Register.
TInputDevice* FindDevice(const std::string& keyword, const std::string& name)
{
    std::lock_guard<std::recursive_mutex> lock(DeviceRegisterSection());
    DeviceRegisterEntry* entry = FindEntry(keyword, name);
    return entry != nullptr ? entry->instance.get() : nullptr;
}

int StartupAll()
{
    std::lock_guard<std::recursive_mutex> lock(DeviceRegisterSection());
    for (DeviceRegisterEntry& entry : DeviceRegister()) {
        // The first device that fails ends the pass: later ones are not started, and those already
        // started are left running.
        if (!entry.instance->Startup()) return 0;
    }
    return 1;
}

int ShutdownAll()
{
    std::lock_guard<std::recursive_mutex> lock(DeviceRegisterSection());
    for (DeviceRegisterEntry& entry : DeviceRegister()) {
        if (!entry.instance->Shutdown()) return 0;
    }
    return 1;
}

void ActivateAll()
{
    std::lock_guard<std::recursive_mutex> lock(DeviceRegisterSection());
    for (DeviceRegisterEntry& entry : DeviceRegister()) entry.instance->Activate();
}

void DeactivateAll()
{
    std::lock_guard<std::recursive_mutex> lock(DeviceRegisterSection());
    for (DeviceRegisterEntry& entry : DeviceRegister()) entry.instance->Deactivate();
}

int GetRegisteredDeviceCount()
{
    std::lock_guard<std::recursive_mutex> lock(DeviceRegisterSection());
    return static_cast<int>(DeviceRegister().size());
}

// TIndirectedInputDevice

TIndirectedInputDevice::TIndirectedInputDevice(const std::string& fileName) : TInputDevice(0)
{
    if (fileName.size() > static_cast<size_t>(kMaxFileNameLength)) {
        // A name over the limit is refused whole, not cut, which leaves the name empty and skips
        // the reading below.
        SetRootErrorFromMap(PROBELIB_TEXTTOOLONG, this, ErrorParameter("$LIMIT", std::to_string(kMaxFileNameLength)));
    } else {
        m_fileName = fileName;
    }
    if (!m_fileName.empty()) {
        std::string path = m_fileName;
        BestEffort(ReadObjectFromFile(path, TInputDevice::Prototype(), m_target, 1, std::string(), &std::cin));
    }
    // A plain device without channels stands in when no target was read, so that the next line and
    // the copy constructor can dereference m_target.
    if (m_target == nullptr) m_target = std::make_unique<TInputDevice>(0);
    m_numChannels = m_target->GetNumChannels();
}

TIndirectedInputDevice::TIndirectedInputDevice(const TIndirectedInputDevice& other)
    : TInputDevice(other), m_fileName(other.m_fileName), m_target(CloneDevice(*other.m_target))
{
}

void TIndirectedInputDevice::WriteMembers(std::ostream& stream) const
{
    WriteIndirection(stream, m_fileName);
}

void TIndirectedInputDevice::ReadMembers(std::istream& stream)
{
    if (!ReadIndirection(stream, m_fileName, kMaxFileNameLength)) return;
    std::string path = m_fileName;
    // The channel count follows the target after a good read; on failure the previous count stays.
    if (ReadObjectFromFile(path, TInputDevice::Prototype(), m_target, 1, std::string(), &stream)) {
        m_numChannels = m_target->GetNumChannels();
    }
}

// TFileInputDevice

TFileInputDevice::TFileInputDevice(const std::string& fileName, int channels)
    : TInputDevice(channels), m_fileName(fileName)
{
}

TFileInputDevice::TFileInputDevice(const TFileInputDevice& other)
    : TInputDevice(other), m_fileName(other.m_fileName)
{
}

int TFileInputDevice::Startup()
{
    // Everything is reset before the file is opened, so after a failed start GetData finds the
    // device closed and returns 0. A depth of -1 means outside any loop.
    m_loopDepth = -1;
    m_open = false;
    m_stream.reset();
    if (!OpenForReading(m_fileName, m_text, 2)) return 0;
    m_stream = std::make_unique<std::istringstream>(m_text);
    // Keeps '.' as the decimal point, whatever global locale the program runs under.
    m_stream->imbue(std::locale::classic());
    m_open = true;
    return 1;
}

int TFileInputDevice::Shutdown()
{
    m_open = false;
    m_stream.reset();
    m_text.clear();
    return 1;
}

void TFileInputDevice::Rewind()
{
    // The flags have to be cleared first, because seekg does nothing on a stream that has failed.
    m_stream->clear();
    m_stream->seekg(0);
}

// Consumes the '#' lines in front of the next sample. Those that are neither a loop nor an endloop
// are skipped as remarks; false means a loop error that has been reported.
bool TFileInputDevice::FollowCommands()
{
    std::istream& stream = *m_stream;
    while (stream.peek() == '#') {
        stream.get();
        std::string line;
        while (line.size() < 79 && stream.peek() != '\n' && stream.peek() != std::char_traits<char>::eof()) {
            line.push_back(static_cast<char>(stream.get()));
        }
        if (stream.peek() == '\n') stream.get();
        if (line.compare(0, 7, "endloop") == 0) {
            if (m_loopDepth < 0) {
                GetErrorMessage() << "Unexpected endloop" << '\n';
                FatalError(-1, "File I/O Error");
                return false;
            }
            // The counter drops at the end of a pass. With "#loop(3)" it goes 3, 2, 1, 0: two
            // jumps back after the first pass, so the body plays three times.
            if (--m_loopCounter[m_loopDepth] > 0) {
                stream.clear();
                stream.seekg(m_loopStart[m_loopDepth]);
                return true;
            }
            --m_loopDepth;
        } else if (line.compare(0, 4, "loop") == 0 && line.size() > 4 && line[4] == '(') {
            // Checked before the depth grows, as the depth indexes the arrays of counters and
            // start positions.
            if (m_loopDepth + 1 >= kMaxLoopDepth) {
                GetErrorMessage() << "Loops nested deeper than " << kMaxLoopDepth << '\n';
                FatalError(-1, "File I/O Error");
                return false;
            }
            ++m_loopDepth;
            int32_t count = 0;
            // The '#' is already gone, so "loop(3)" leaves "3)" after five characters, and the
            // leading number is 3.
            BestEffort(ReadLeadingNumber(std::string_view(line).substr(5), INT32_MIN, INT32_MAX, count) != 0);
            m_loopCounter[m_loopDepth] = count;
            // Taken after the line break was consumed, so the jump back lands on the first line of
            // the body and does not read the loop command again.
            m_loopStart[m_loopDepth] = stream.tellg();
        }
    }
    if (stream.rdstate() == std::ios::eofbit) stream.clear();
    return true;
}

int TFileInputDevice::GetData(double* sample)
{
    if (!m_open || sample == nullptr) return 0;
    std::istream& stream = *m_stream;
    if (!FollowCommands()) return 0;
    double value = 0.0;
    ExtractDouble(stream, value);
    if (stream.fail() && stream.eof()) {
        // The file ran out: it plays again from its start (without its
        // leading "#" lines, as it always did).
        Rewind();
        ExtractDouble(stream, value);
    }
    if (stream.fail()) return 0;
    // At least one element, since the first value is stored even for a device without channels.
    // The copy at the end then hands over nothing.
    std::vector<double> values(static_cast<size_t>(m_numChannels > 0 ? m_numChannels : 1));
    values[0] = value;
    for (int channel = 1; channel < m_numChannels && !stream.fail(); ++channel) {
        ExtractDouble(stream, values[static_cast<size_t>(channel)]);
    }
    stream >> InputLiteral(';');
    if (!stream.fail()) stream.ignore(1000, '\n');
    // Noted before Rewind, which clears the flags and would make a bad line look good.
    const bool good = !stream.fail();
    if (stream.eof()) Rewind();
    if (!good) return 0;
    // The sample is written once the whole line has been read, so a failed call leaves the
    // caller's buffer unchanged.
    std::copy(values.begin(), values.begin() + (m_numChannels > 0 ? m_numChannels : 0), sample);
    return 1;
}

void TFileInputDevice::WriteMembers(std::ostream& stream) const
{
    stream << "(" << '\n' << "DataFilename =";
    WriteQuotedString(stream, m_fileName) << ")" << '\n';
}

void TFileInputDevice::ReadMembers(std::istream& stream)
{
    stream >> InputLiteral('(') >> InputLiteral("DataFilename =", 1);
    std::string fileName;
    // The name is replaced when a quoted string was read; otherwise the old one stays.
    if (ReadQuotedString(stream, fileName, kMaxFileNameLength + 1)) m_fileName = fileName;
    stream >> InputLiteral(')');
}

// TRandomInputDevice

int TRandomInputDevice::GetData(double* sample)
{
    if (sample == nullptr) return 1;
    for (int channel = 0; channel < m_numChannels; ++channel) sample[channel] = RandomNormal();
    return 1;
}

void TRandomInputDevice::WriteMembers(std::ostream& stream) const
{
    stream << '\n' << "NumChan =";
    WriteTextNumber(stream, m_numChannels) << '\n';
}

void TRandomInputDevice::ReadMembers(std::istream& stream)
{
    stream >> InputLiteral("NumChan =", 1);
    // Read into a local first, so neither a failed read nor a refused count changes the device.
    int channels = m_numChannels;
    ReadTextNumber(stream, channels);
    if (stream.fail()) return;
    if (!AcceptChannelCount(channels, this)) {
        GetReportStream() << "NumChan " << channels << " exceeds " << kMaxChannels << '\n';
        // Marks the stream as failed, so that the code reading the enclosing object sees the
        // refusal as well.
        stream.setstate(std::ios::failbit);
        return;
    }
    m_numChannels = channels;
}

// TPCClockInputDevice

int TPCClockInputDevice::GetData(double* sample)
{
    // Writes the first value alone; any further places in the sample keep their content.
    if (sample != nullptr) sample[0] = ProcessClockTicks();
    return 1;
}
