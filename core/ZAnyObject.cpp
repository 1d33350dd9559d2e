/*
 * Keeps a process-wide registry of classes by number and gives the base object its behaviour:
 * creation by id, kind tests, cloning and observers. Registrars enter class records under one
 * lock, and lookups go from id to position to record. An object's kind test and its clone start
 * from its own class id and go through that registry. The observer list belongs to each object and
 * does not use the registry's lock.
 */
#include "core/ZAnyObject.h"

#include <algorithm>

#include "core/NoDestructor.h"
#include "core/ZCriticalSection.h"
#include "core/ZErrorMap.h"
#include "core/ZErrorReport.h"
#include "core/internal/CoreErrorTexts.h"

namespace {

constexpr int kIdCount = 15000;
constexpr int kClassCapacity = 600;
// One past the last position, 599, so it can never be mistaken for one.
constexpr int32_t kNoClass = kClassCapacity;
constexpr int kRefusalCapacity = 64;

// Plain static storage that needs no constructor: the first registration, from
// whichever file, prepares it.
struct ClassRegistry {
    int32_t index[kIdCount];                       // position in classes, or kNoClass
    const ZClassInfo* classes[kClassCapacity];
    int32_t count;
    bool initialised;
    // Registrations that were refused, the first kRefusalCapacity of them;
    // refusalCount counts them all.
    ZClassRefusal refusals[kRefusalCapacity];
    int32_t refusalCount;
};
constinit ClassRegistry g_registry{};
// Classes may still be looked up from destructors that run at program exit.
constinit NoDestructor<ZCriticalSection> g_registrySection;

// In zeroed storage each id would point at position 0, so the index is filled with kNoClass before
// its first use. Later calls must return at once, or they would drop the classes already entered.
// As with the other functions named Locked, the caller holds g_registrySection.
void PrepareLocked()
{
    if (g_registry.initialised) return;
    std::fill(std::begin(g_registry.classes), std::end(g_registry.classes), nullptr);
    std::fill(std::begin(g_registry.index), std::end(g_registry.index), kNoClass);
    g_registry.count = 0;
    g_registry.initialised = true;
}

// kept is the class that holds the id, or null when the id is out of range or the table is full.
// The address of info is stored, so the record must outlive the registry's use.
void RefuseLocked(const ZClassInfo& info, int classId, const ZClassInfo* kept)
{
    if (g_registry.refusalCount < kRefusalCapacity) {
        g_registry.refusals[g_registry.refusalCount] = ZClassRefusal{classId, kept, &info};
    }
    ++g_registry.refusalCount;
}

void RegisterLocked(const ZClassInfo& info, int classId)
{
    PrepareLocked();
    if (classId < 0 || classId >= kIdCount) return RefuseLocked(info, classId, nullptr);
    if (g_registry.index[classId] != kNoClass) {
        // The first class of an id stays. The same class registered again (a
        // library's registration reached twice) is no clash; another class
        // under a taken id would never be created from it.
        const ZClassInfo* kept = g_registry.classes[g_registry.index[classId]];
        if (kept != &info) RefuseLocked(info, classId, kept);
        return;
    }
    // Tested after the taken id, so that registering a known class again is no refusal even when
    // the table is full.
    if (g_registry.count >= kClassCapacity) return RefuseLocked(info, classId, nullptr);
    g_registry.index[classId] = g_registry.count;
    g_registry.classes[g_registry.count] = &info;
    ++g_registry.count;
}

// Every lookup goes through here: it makes sure the root class is registered.
const ZClassInfo* FindLocked(int classId)
{
    if (!g_registry.initialised) RegisterLocked(ZAnyObject::ClassInfo(), ZAnyObject::kClassId);
    if (classId < 0 || classId >= kIdCount) return nullptr;
    const int32_t position = g_registry.index[classId];
    return position == kNoClass ? nullptr : g_registry.classes[position];
}

}  // namespace

int ZClassInfo::IsKindOf(int baseClassId) const
{
    // The chain of a registered class ends at ZAnyObject; the bound and the
    // null test only keep a damaged chain from looping or crashing.
    const ZClassInfo* record = this;
    for (int step = 0; record != nullptr && step <= kClassCapacity; ++step) {
        // Tested before the stop at the root, so a class is a kind of itself and the root's own id
        // is answered with 1.
        if (record->m_classId == baseClassId) return 1;
        if (record->m_classId == ZAnyObject::kClassId) return 0;
        record = record->m_parent;
    }
    return 0;
}

std::unique_ptr<ZAnyObject> ZClassInfo::CreateObject() const
{
    // A class recorded without a creator gives null.
    return m_create == nullptr ? nullptr : m_create();
}

ZClassRegistrar::ZClassRegistrar(const ZClassInfo& info, int classId)
{
    ZScopedLock lock(*g_registrySection);
    // The root goes in before any other class. When info is the root's own record, the call below
    // finds it already entered and does nothing.
    if (!g_registry.initialised) RegisterLocked(ZAnyObject::ClassInfo(), ZAnyObject::kClassId);
    RegisterLocked(info, classId);
}

const ZClassInfo& ZAnyObject::ClassInfo()
{
    static const ZClassInfo info(
        "ZAnyObject", nullptr, []() -> std::unique_ptr<ZAnyObject> { return std::make_unique<ZAnyObject>(); },
        nullptr, kClassId);
    return info;
}

const ZClassInfo* ZAnyObject::FindClassInfo(int classId)
{
    ZScopedLock lock(*g_registrySection);
    return FindLocked(classId);
}

// The lookup's result is dropped; it is made so that the root class is entered before the count is
// read.
int ZAnyObject::GetRegisteredClassCount()
{
    ZScopedLock lock(*g_registrySection);
    (void)FindLocked(kClassId);
    return g_registry.count;
}

// Positions follow the order of registration, from 0 to the count less one. Classes are not
// removed, so a position keeps its class.
const ZClassInfo* ZAnyObject::GetRegisteredClassAt(int position)
{
    ZScopedLock lock(*g_registrySection);
    (void)FindLocked(kClassId);
    if (position < 0 || position >= g_registry.count) return nullptr;
    return g_registry.classes[position];
}

std::vector<ZClassRefusal> ZAnyObject::GetRefusedRegistrations(int* total)
{
    ZScopedLock lock(*g_registrySection);
    // May exceed the size of the list returned: after 70 refusals the total is 70 and the list
    // holds the first 64.
    if (total != nullptr) *total = g_registry.refusalCount;
    const int kept = std::min(g_registry.refusalCount, kRefusalCapacity);
    return std::vector<ZClassRefusal>(g_registry.refusals, g_registry.refusals + kept);
}

// The lock is held for the lookup only; the creator runs after it is released.
std::unique_ptr<ZAnyObject> ZAnyObject::CreateObject(int classId)
{
    const ZClassInfo* info = FindClassInfo(classId);
    return info == nullptr ? nullptr : info->CreateObject();
}

int ZAnyObject::IsKindOf(int classId, int baseClassId)
{
    const ZClassInfo* info = FindClassInfo(classId);
    return info == nullptr ? 0 : info->IsKindOf(baseClassId);
}

// Keeps the bare pointer without owning it, and returns the new number of entries. An observer
// attached twice is listed and updated twice, and one Detach removes both entries.
int ZAnyObject::Attach(ZAnyObject* observer)
{
    m_observers.push_back(observer);
    return static_cast<int>(m_observers.size());
}

// Compares the exact class id: observers of derived classes stay, unlike in DetachAllKindOf.
void ZAnyObject::DetachAllOfClass(int classId)
{
    m_observers.remove_if([classId](const ZAnyObject* observer) { return observer->GetClassID() == classId; });
}

void ZAnyObject::Detach(ZAnyObject* observer)
{
    m_observers.remove(observer);
}

// Updates the observers in the order of the list. The first one that fails ends the round: those
// after it are not told, and the changed mark stays as it was. Only a full round clears the mark.
int ZAnyObject::Notify()
{
    for (ZAnyObject* observer : m_observers) {
        if (observer->Update(this) != 0) return AddCascadedError(ZANYOBJECT_ERROR_NOTIFY, this);
    }
    SetChanged(0);
    return 0;
}

int ZAnyObject::IsChanged() const
{
    return m_changed;
}

int ZAnyObject::SetChanged(int value)
{
    m_changed = value;
    return m_changed;
}

int ZAnyObject::HasObserverOfClass(int classId) const
{
    for (const ZAnyObject* observer : m_observers)
        if (observer->GetClassID() == classId) return 1;
    return 0;
}

void ZAnyObject::DetachAllKindOf(int classId)
{
    // Collected first: Detach changes the list being walked.
    std::list<ZAnyObject*> kind;
    for (ZAnyObject* observer : m_observers)
        if (observer->IsKindOf(classId) != 0) kind.push_back(observer);
    for (ZAnyObject* observer : kind) Detach(observer);
}

// Notify reads 0 as success, so an observer that does not care about a change does not stop the
// round.
int ZAnyObject::Update(ZAnyObject* /*subject*/)
{
    return 0;
}

short ZAnyObject::GetClassID() const
{
    return kClassId;
}

const char* ZAnyObject::GetClassName() const
{
    return "ZAnyObject";
}

std::unique_ptr<ZAnyObject> ZAnyObject::CreateObject() const
{
    return std::make_unique<ZAnyObject>();
}

void ZAnyObject::Assign(const ZAnyObject& /*source*/) {}

int ZAnyObject::Reserved()
{
    return 0;
}

int ZAnyObject::ReadObject(ZArchive& /*archive*/)
{
    return 0;
}

int ZAnyObject::WriteObject(ZArchive& /*archive*/)
{
    return 0;
}

// Goes through the registry, so an object whose class id is not registered is a kind of nothing,
// not even of its own class.
int ZAnyObject::IsKindOf(int baseClassId) const
{
    return IsKindOf(GetClassID(), baseClassId);
}

// Makes a new object from the registered creator for this class id, then lets Assign fill it. Null
// when the id is unknown or its class has no creator. The base Assign copies nothing, so a class
// must bring over its own data there.
std::unique_ptr<ZAnyObject> ZAnyObject::Clone() const
{
    std::unique_ptr<ZAnyObject> copy = CreateObject(GetClassID());
    if (copy != nullptr) copy->Assign(*this);
    return copy;
}

void ZAnyObject::DetachAll()
{
    m_observers.clear();
}

// Zero only asks for the number: after ReferenceNumber(5), ReferenceNumber(0) still gives 5, so a
// number once set cannot be put back to 0 this way.
int ZAnyObject::ReferenceNumber(int number)
{
    if (number != 0) m_referenceNumber = number;
    return m_referenceNumber;
}

std::span<const ErrorText> AnyObjectErrorTexts()
{
    // Static, because the returned span only points at the table and must stay valid after the
    // call.
    static constexpr ErrorText kTexts[] = {
        {ZANYOBJECT_ILLEGAL_CLASS_ID, true,
         "ZAnyObject::IsKindOf() Error \n\t Illegal class ID: there is no class with this ID. "
         "(ZANYOBJECT_ILLEGAL_CLASS_ID)"},
        {ZANYOBJECT_ERROR_NOTIFY, false, "ZAnyObject::Notify() Error \n\t (ZANYOBJECT_ERROR_NOTIFY)"},
    };
    return kTexts;
}
