/*
 * Builds the value FIFO for a type code and turns error codes of the underlying ring into log
 * records. CreateValueBufferFifo picks a named class, whose constructor passes capacity and class
 * name to the shared template. PushBack and PopFront return nothing, so a caller sees a failure
 * only through the log, the error tree or GetCount.
 */
#include "archive/ZValueBufferFifo.h"

#include "core/ZLogger.h"

// The comma operator registers the class name first, drops that call's result and hands only
// capacity to m_fifo.
template <typename TValue, int kType, int kModule>
TypedValueBufferFifo<TValue, kType, kModule>::TypedValueBufferFifo(int capacity, const char* className)
    : m_fifo((ZLogger::GetInstance()->RegisterClassName(kModule, className), capacity))
{
}

template <typename TValue, int kType, int kModule>
void TypedValueBufferFifo<TValue, kType, kModule>::PushBack(const ZValue* value)
{
    // A value of another class arrives as null and is refused by the ring. The type
    // code names the class (each value class has its own), and is cheaper to test
    // than a dynamic_cast on every measurement.
    const TValue* item = value != nullptr && value->GetValueType() == kType ? static_cast<const TValue*>(value) : nullptr;
    // A 1D value pushed to the 3D FIFO has code 1, not 2, so item is null here; the record
    // therefore gets value, the pointer as passed in.
    if (int code = m_fifo.PushBack(item)) {
        ZLogger::GetInstance()->Log(kLogDismissedError, code, kModule, __LINE__, this, value);
    }
}

template <typename TValue, int kType, int kModule>
void TypedValueBufferFifo<TValue, kType, kModule>::PopFront()
{
    if (int code = m_fifo.PopFront()) ZLogger::GetInstance()->Log(kLogDismissedError, code, kModule, __LINE__, this, nullptr);
}

// The member bodies are visible only in this file, so each base named in the header needs its
// instantiation here with the same three arguments, or linking fails.
template class TypedValueBufferFifo<ZValue1D, kValueType1D, 12701>;
template class TypedValueBufferFifo<ZValue3D, kValueType3D, 12702>;
template class TypedValueBufferFifo<ZValue6D, kValueType6D, 12703>;
template class TypedValueBufferFifo<ZValueTime, kValueTypeTime, 12704>;
template class TypedValueBufferFifo<ZValueCentroid, kValueTypeCentroid, 12705>;

ZValueBufferFifo1D::ZValueBufferFifo1D(int capacity) : TypedValueBufferFifo(capacity, "ZValueBufferFifo1D") {}
ZValueBufferFifo3D::ZValueBufferFifo3D(int capacity) : TypedValueBufferFifo(capacity, "ZValueBufferFifo3D") {}
ZValueBufferFifo6D::ZValueBufferFifo6D(int capacity) : TypedValueBufferFifo(capacity, "ZValueBufferFifo6D") {}
ZValueBufferFifoTime::ZValueBufferFifoTime(int capacity) : TypedValueBufferFifo(capacity, "ZValueBufferFifoTime") {}
ZValueBufferFifoCentroid::ZValueBufferFifoCentroid(int capacity)
    : TypedValueBufferFifo(capacity, "ZValueBufferFifoCentroid")
{
}

std::unique_ptr<ZValueBufferFifo> CreateValueBufferFifo(int valueType, int capacity)
{
    switch (valueType) {
    case kValueType1D: return std::make_unique<ZValueBufferFifo1D>(capacity);
    case kValueType3D: return std::make_unique<ZValueBufferFifo3D>(capacity);
    case kValueType6D: return std::make_unique<ZValueBufferFifo6D>(capacity);
    case kValueTypeTime: return std::make_unique<ZValueBufferFifoTime>(capacity);
    case kValueTypeCentroid: return std::make_unique<ZValueBufferFifoCentroid>(capacity);
    default: return nullptr;
    }
}
