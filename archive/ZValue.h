#pragma once
// Measured values: one result of one measurement channel of the controller for one
// cycle (a scalar, a point, a pose, a 64-bit time or a blob centroid), each with a
// quality, a status and a time stamp. Values are plain objects: copies are deep,
// Clone hands a new copy to the caller, and Assign copies between two values of the
// same class only (there is no conversion between classes). They write and read
// themselves as statements of the matrix text archive ("value = ...;").
//
//   ZValue3D point;
//   point.SetValue(Vector(1.0, 2.0, 3.0, 1.0));
//   point.SetStatus(0);
//   std::unique_ptr<ZValue> copy = point.Clone();
//   ZValue1D scalar;
//   int status = scalar.Assign(point);           // 107500: no 3D-to-1D conversion
//
// A value is used by one thread at a time; values cross threads only as copies.
// Failures are recorded in the calling thread's error tree and logged.

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

#include "math/Frame.h"
#include "math/Vector.h"

class ZValue1D;
class ZValue3D;
class ZValue6D;
class ZValueCentroid;
class ZValueTime;

// The value type codes: GetValueType, the first byte of the wire encoding and the
// channel types of an output channel group. Every other code is no value type.
inline constexpr int kValueType1D = 1;
inline constexpr int kValueType3D = 2;
inline constexpr int kValueType6D = 3;
inline constexpr int kValueTypeTime = 4;
inline constexpr int kValueTypeCentroid = 5;

// The status of a value that has not been filled, and the time stamp of a value without one.
inline constexpr int kValueStatusUnset = 32767;
inline constexpr int32_t kNoTimestamp = -1;

class ZValue {
public:
    virtual ~ZValue();

    // The class's type code, fixed by the class: read without a call, as
    // the encoders ask it of every value of every cycle they write.
    int GetValueType() const { return m_valueType; }
    virtual std::unique_ptr<ZValue> Clone() const = 0;
    // Reads the statements "value", "quality" and "status" (the centroid also
    // "minIntensity" and "maxIntensity") from a text of the matrix text archive; the
    // time stamp comes from the argument, never from the text. Line feeds are inserted
    // into text in front of each name found, so that statements written on one line
    // can be found. A missing or unreadable status (or intensity) reads as 0. On
    // failure the class's code is returned and the value is unchanged.
    [[nodiscard]] virtual int ReadFrom(std::string& text, int32_t timestamp) = 0;
    // Writes the value as statements; on failure the statements before it stay on out.
    [[nodiscard]] virtual int WriteOn(std::ostream& out) const = 0;
    virtual double GetScalar() const = 0;
    virtual double GetQuality() const = 0;
    // Makes this value a copy of source when both are of the same class; otherwise
    // the error of the refused conversion, and this value is unchanged.
    [[nodiscard]] virtual int Assign(const ZValue& source) = 0;
    // The second half of Assign: copies this value into target when it is of the
    // target's class. The base refuses every pair with the target class's error.
    [[nodiscard]] virtual int AssignTo(ZValue1D& target) const;
    virtual int AssignTo(ZValue3D& target) const;
    [[nodiscard]] virtual int AssignTo(ZValue6D& target) const;
    virtual int AssignTo(ZValueCentroid& target) const;
    [[nodiscard]] virtual int AssignTo(ZValueTime& target) const;

    int GetStatus() const { return m_marks.status; }
    void SetStatus(int status) { m_marks.status = status; }
    int32_t GetTimestamp() const { return m_marks.timestamp; }
    void SetTimestamp(int32_t timestamp) { m_marks.timestamp = timestamp; }
    // Both at once, in the order the wire encoding sends them, so that a decoder
    // copies the pair with one move.
    struct StatusAndTimestamp {
        int32_t status;
        int32_t timestamp;
    };
    void SetStatusAndTimestamp(const StatusAndTimestamp& marks) { m_marks = marks; }

protected:
    explicit ZValue(int valueType) : m_valueType(valueType) {}
    ZValue(const ZValue&) = default;
    // Between values of one class only (Assign checks the class first).
    ZValue& operator=(const ZValue&) = default;

private:
    StatusAndTimestamp m_marks = {kValueStatusUnset, kNoTimestamp};
    int m_valueType;
};

class ZValue1D final : public ZValue {
public:
    ZValue1D();                                            // NaN, quality +infinity
    ZValue1D(const ZValue1D& other) = default;
    ZValue1D& operator=(const ZValue1D& other) = default;

    void SetValue(double value) { m_value = value; }
    void SetQuality(double quality) { m_quality = quality; }

    std::unique_ptr<ZValue> Clone() const override;
    [[nodiscard]] int ReadFrom(std::string& text, int32_t timestamp) override;
    int WriteOn(std::ostream& out) const override;
    double GetScalar() const override { return m_value; }
    double GetQuality() const override { return m_quality; }
    [[nodiscard]] int Assign(const ZValue& source) override;
    using ZValue::AssignTo;
    [[nodiscard]] int AssignTo(ZValue1D& target) const override;

private:
    double m_value;
    double m_quality;
};

class ZValue3D final : public ZValue {
public:
    ZValue3D();                                            // (NaN, NaN, NaN, 1), quality +infinity
    ZValue3D(const ZValue3D& other) = default;
    ZValue3D& operator=(const ZValue3D& other) = default;

    Vector& GetValue() { return m_value; }
    const Vector& GetValue() const { return m_value; }
    void SetValue(const Vector& value) { m_value = value; }
    void SetQuality(double quality) { m_quality = quality; }

    std::unique_ptr<ZValue> Clone() const override;
    // A 3 x 1 matrix is a point; a 4 x 1 matrix with w = 0 a direction, else the
    // point divided by w. Any other shape gives 107701.
    [[nodiscard]] int ReadFrom(std::string& text, int32_t timestamp) override;
    int WriteOn(std::ostream& out) const override;
    double GetScalar() const override;                     // the length of x, y, z
    double GetQuality() const override { return m_quality; }
    [[nodiscard]] int Assign(const ZValue& source) override;
    using ZValue::AssignTo;
    [[nodiscard]] int AssignTo(ZValue3D& target) const override;

private:
    Vector m_value;
    double m_quality;
};

class ZValue6D final : public ZValue {
public:
    ZValue6D();                                            // the identity frame, quality +infinity
    ZValue6D(const ZValue6D& other) = default;
    ZValue6D& operator=(const ZValue6D& other) = default;

    Frame& GetValue() { return m_value; }
    const Frame& GetValue() const { return m_value; }
    void SetValue(const Frame& value) { m_value = value; }
    void SetQuality(double quality) { m_quality = quality; }

    std::unique_ptr<ZValue> Clone() const override;
    // Needs a 4 x 4 matrix (else 107801) whose bottom row starts 0, 0, 0 and whose
    // rotation block has a determinant within 0.1 of 1 (else 107802); the rotation
    // is then replaced by the nearest proper rotation.
    [[nodiscard]] int ReadFrom(std::string& text, int32_t timestamp) override;
    int WriteOn(std::ostream& out) const override;
    double GetScalar() const override;                     // the distance of the origin
    double GetQuality() const override { return m_quality; }
    [[nodiscard]] int Assign(const ZValue& source) override;
    using ZValue::AssignTo;
    [[nodiscard]] int AssignTo(ZValue6D& target) const override;

private:
    Frame m_value;
    double m_quality;
};

class ZValueCentroid final : public ZValue {
public:
    ZValueCentroid();                                      // NaN, quality +infinity, intensities 0
    ZValueCentroid(const ZValueCentroid& other) = default;
    ZValueCentroid& operator=(const ZValueCentroid& other) = default;

    void SetValue(double value) { m_value = value; }

    std::unique_ptr<ZValue> Clone() const override;
    [[nodiscard]] int ReadFrom(std::string& text, int32_t timestamp) override;
    int WriteOn(std::ostream& out) const override;
    double GetScalar() const override { return m_value; }
    double GetQuality() const override { return quality; }
    [[nodiscard]] int Assign(const ZValue& source) override;
    using ZValue::AssignTo;
    [[nodiscard]] int AssignTo(ZValueCentroid& target) const override;

    // Read and written directly by the wire encoding.
    double quality;
    uint16_t minIntensity = 0;
    uint16_t maxIntensity = 0;

private:
    double m_value;
};

class ZValueTime final : public ZValue {
public:
    ZValueTime() : ZValue(kValueTypeTime) {}                // 0, quality 0.0
    ZValueTime(const ZValueTime& other) = default;
    ZValueTime& operator=(const ZValueTime& other) = default;

    int64_t GetValue() const { return m_value; }
    void SetValue(int64_t value) { m_value = value; }

    std::unique_ptr<ZValue> Clone() const override;
    // "value" and "quality" are stored as the eight bytes of the number, little-endian.
    [[nodiscard]] int ReadFrom(std::string& text, int32_t timestamp) override;
    int WriteOn(std::ostream& out) const override;
    double GetScalar() const override { return 0.0; }
    // Always 0.0, whatever the stored quality.
    double GetQuality() const override { return 0.0; }
    [[nodiscard]] int Assign(const ZValue& source) override;
    using ZValue::AssignTo;
    [[nodiscard]] int AssignTo(ZValueTime& target) const override;

private:
    int64_t m_value = 0;
    double m_quality = 0.0;
};

// A default value of the class of type code with the given time stamp; null for a
// code outside 1 to 5.
std::unique_ptr<ZValue> CreateValue(int valueType, int32_t timestamp);
