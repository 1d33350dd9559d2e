#pragma once
// The FIFOs that buffer the measured values of one channel, one class per value
// type, each on a ZFifo of its value class. A push takes a copy; a value of another
// class than the FIFO's is not stored (the refusal is logged and the root error
// stays in the calling thread's error tree), since channels keep delivering.
//
//   std::unique_ptr<ZValueBufferFifo> fifo = CreateValueBufferFifo(kValueType3D, 10);
//   fifo->PushBack(&point);
//   const ZValue* oldest = fifo->GetFront();
//
// No lock: one thread at a time (the output channel group's owner).

#include <memory>

#include "archive/ZFifo.h"
#include "archive/ZValue.h"

class ZValueBufferFifo {
public:
    virtual ~ZValueBufferFifo() = default;
    virtual int GetValueType() const = 0;
    virtual void PushBack(const ZValue* value) = 0;
    // The oldest stored value, null when empty; valid until the next push or pop.
    virtual ZValue* GetFront() = 0;
    virtual int GetCount() const = 0;
    virtual void PopFront() = 0;
    virtual void Clear() = 0;
};

// The value FIFO of one value class; the named classes below fix its type code
// and the module number of its log records.
template <typename TValue, int kType, int kModule>
class TypedValueBufferFifo : public ZValueBufferFifo {
public:
    TypedValueBufferFifo(int capacity, const char* className);
    ~TypedValueBufferFifo() override { m_fifo.Clear(); }

    int GetValueType() const override { return kType; }
    void PushBack(const ZValue* value) override;
    ZValue* GetFront() override { return m_fifo.GetFront(); }
    int GetCount() const override { return m_fifo.GetCount(); }
    void PopFront() override;
    void Clear() override { m_fifo.Clear(); }

private:
    ZFifo<TValue> m_fifo;
};

class ZValueBufferFifo1D : public TypedValueBufferFifo<ZValue1D, kValueType1D, 12701> {
public:
    explicit ZValueBufferFifo1D(int capacity);
};
class ZValueBufferFifo3D : public TypedValueBufferFifo<ZValue3D, kValueType3D, 12702> {
public:
    explicit ZValueBufferFifo3D(int capacity);
};
class ZValueBufferFifo6D : public TypedValueBufferFifo<ZValue6D, kValueType6D, 12703> {
public:
    explicit ZValueBufferFifo6D(int capacity);
};
class ZValueBufferFifoTime : public TypedValueBufferFifo<ZValueTime, kValueTypeTime, 12704> {
public:
    explicit ZValueBufferFifoTime(int capacity);
};
class ZValueBufferFifoCentroid : public TypedValueBufferFifo<ZValueCentroid, kValueTypeCentroid, 12705> {
public:
    explicit ZValueBufferFifoCentroid(int capacity);
};

// A value FIFO of the class of the type code with that capacity; null for a code
// outside 1 to 5.
std::unique_ptr<ZValueBufferFifo> CreateValueBufferFifo(int valueType, int capacity);
