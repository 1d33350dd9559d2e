#pragma once
// The settings of the board that connects the cameras to the controller, as
// the cycle settings hold them: a base without fields of its own, behind
// which the concrete board (ZTimingBoardSettings) travels polymorphically in
// settings files, in the measurement set-up and on the wire, always preceded
// by its class id.
//
// The base reads, writes, encodes and decodes nothing, and equals nothing,
// not even itself: a cycle settings object that holds a bare base never
// compares equal. Used by one thread at a time; owners copy it whole.

#include <cstdint>
#include <iosfwd>

#include "net/ZMessage.h"

class ZControllerInterfaceSettings : public ZMessage {
    VORN_DECLARE_CLASS(ZControllerInterfaceSettings)
public:
    ZControllerInterfaceSettings() : ZMessage(0) {}
    ~ZControllerInterfaceSettings() override = default;

    // Copies nothing.
    void Assign(const ZAnyObject& source) override;
    // Read or write nothing; 0.
    [[nodiscard]] int ReadObject(ZArchive& archive) override;
    [[nodiscard]] int WriteObject(ZArchive& archive) override;
    // No payload: 0 bytes, the cursor stays.
    uint32_t GetEncodedSize() const override;
    [[nodiscard]] int Encode(WireWriter& cursor) override;
    [[nodiscard]] int Decode(WireReader& cursor) override;

    // False for every argument, this object included.
    virtual bool IsEqual(const ZControllerInterfaceSettings& other) const;
    // The diagnostic dump; the base writes nothing.
    virtual void Print(std::ostream& stream) const;

private:
    // The one list of the fields: none (settings/internal/PayloadFields.h).
    static const auto& FieldList();
};
