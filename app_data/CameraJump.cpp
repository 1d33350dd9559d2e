#include "app_data/CameraJump.h"

#include <cerrno>
#include <cstdint>
#include <sstream>
#include <string_view>
#include <system_error>

#include <sys/stat.h>

#include "core/AtomicFileWriter.h"
#include "core/LeadingNumber.h"
#include "core/NumberText.h"
#include "core/RegularFile.h"
#include "math/BestFitFrame.h"
#include "math/VectorArray.h"

namespace {

constexpr size_t kFewestJumpPoints = 3;

// "%f": six decimals, in any locale.
void AppendFixed(std::string& out, double value)
{
    out += FixedText(value, 6);
}

void AppendPointList(std::string& out, const std::vector<CameraJump::Point>& points)
{
    out += '[';
    for (size_t i = 0; i < points.size(); ++i) {
        const CameraJump::Point& point = points[i];
        for (int axis = 0; axis < 3; ++axis) {
            AppendFixed(out, point.position[axis]);
            out += ' ';
        }
        out += std::to_string(point.state);
        out += i + 1 < points.size() ? " ,\n" : " ]\n";
    }
    if (points.empty()) out += ']';
}

// The numbers of a point line as "%lf %lf %lf %d" reads them from its start.
bool ReadPointLine(const std::string& line, CameraJump::Point& point)
{
    std::string_view rest = line;
    for (int axis = 0; axis < 3; ++axis) {
        double value = 0.0;
        bool outOfRange = false;
        const size_t taken = ReadLeadingNumber(rest, value, &outOfRange);
        if (taken == 0 || outOfRange) return false;
        point.position[axis] = value;
        rest.remove_prefix(taken);
    }
    int32_t state = 0;
    if (ReadLeadingNumber(rest, INT32_MIN, INT32_MAX, state) == 0) return false;
    point.state = state;
    return true;
}

// The stream past the next '['; false when there is none.
bool SkipToList(std::istream& in)
{
    char c = 0;
    while (in.get(c)) {
        if (c == '[') return true;
    }
    return false;
}

// A point line counts when its last ']' (or else its last ',') stands after
// its first character.
bool EndsAsAPointLine(const std::string& line)
{
    size_t end = line.rfind(']');
    if (end == std::string::npos) end = line.rfind(',');
    return end != std::string::npos && end > 0;
}

std::vector<CameraJump::Point> ReadPointList(std::istream& in)
{
    std::vector<CameraJump::Point> points;
    if (!SkipToList(in)) return points;
    std::string line;
    while (std::getline(in, line)) {
        CameraJump::Point point;
        if (EndsAsAPointLine(line) && ReadPointLine(line, point)) points.push_back(point);
        if (line.find(']') != std::string::npos) break;
    }
    return points;
}

std::vector<std::string> ReadNameList(std::istream& in)
{
    std::vector<std::string> names;
    if (!SkipToList(in)) return names;
    std::string line;
    while (std::getline(in, line)) {
        const bool last = line.find(']') != std::string::npos;
        size_t cut = line.rfind(']');
        if (cut == std::string::npos) cut = line.rfind(',');
        const std::string name = cut == std::string::npos ? line : line.substr(0, cut);
        if (!name.empty()) names.push_back(name);
        if (last) break;
    }
    return names;
}

}  // namespace

void CameraJump::Reset()
{
    m_points.clear();
    m_nominal.clear();
    m_names.clear();
    m_jumpMode = false;
    m_current = 0;
}

CameraJump::NewJumpResult CameraJump::NewJump()
{
    if (m_points.size() < kFewestJumpPoints) return kTooFewPoints;
    m_jumpMode = true;
    // The nominal points keep each point's state: only the points' own states
    // count (the fit, the list's look), so the nominal states are a record of
    // the points before the move, and a reader of the jump file ignores them.
    m_nominal = m_points;
    for (Point& point : m_points) {
        if (point.state != kDisabled) point.state = kNotMeasured;
    }
    m_current = 0;
    return kJumpStarted;
}

void CameraJump::SelectPoint(size_t index)
{
    m_current = index < m_points.size() ? index : m_points.size();
}

void CameraJump::DeleteCurrentPoint()
{
    if (m_current >= m_points.size()) return;
    const auto at = static_cast<std::ptrdiff_t>(m_current);
    m_points.erase(m_points.begin() + at);
    if (m_current < m_nominal.size()) m_nominal.erase(m_nominal.begin() + at);
    if (m_current < m_names.size()) m_names.erase(m_names.begin() + at);
}

void CameraJump::MarkCurrentPoint()
{
    if (m_current >= m_points.size()) return;
    int32_t& state = m_points[m_current].state;
    state = state == kNotMeasured ? kDisabled : kNotMeasured;
}

void CameraJump::EditCurrentPoint(const std::string& name, const CVector& position)
{
    if (m_current >= m_points.size()) return;
    m_points[m_current] = Point{position, kNotMeasured};
    if (m_current < m_names.size()) m_names[m_current] = name;
}

CameraJump::FrameOutcome CameraJump::TakeFrame(const CVector& origin, bool replaceMeasured)
{
    if (!m_jumpMode) {
        m_points.push_back(Point{origin, kNotMeasured});
        m_names.push_back("Point " + std::to_string(m_points.size()));
        return kPointAdded;
    }
    if (m_current >= m_points.size()) {
        for (const Point& point : m_points) {
            if (point.state == kNotMeasured) return kNoPointSelected;
        }
        return kAllPointsMeasured;
    }
    if (m_points[m_current].state == kMeasured && !replaceMeasured) return kAlreadyMeasured;
    m_points[m_current] = Point{origin, kMeasured};
    size_t next = m_current + 1;
    while (next < m_points.size() && m_points[next].state != kNotMeasured) ++next;
    m_current = next;
    return kPointMeasured;
}

bool CameraJump::ComputeJump(Frame& frame, std::vector<double>& residuals) const
{
    frame = Frame();
    residuals.clear();
    std::vector<size_t> measured;
    for (size_t i = 0; i < m_nominal.size() && i < m_points.size(); ++i) {
        if (m_points[i].state == kMeasured) measured.push_back(i);
    }
    if (measured.size() < kFewestJumpPoints) return false;
    const int count = static_cast<int>(measured.size());
    VectorArray nominal(count, 1.0);
    VectorArray now(count, 1.0);
    for (int k = 0; k < count; ++k) {
        const size_t i = measured[static_cast<size_t>(k)];
        for (int axis = 0; axis < 3; ++axis) {
            nominal(axis, k) = m_nominal[i].position[axis];
            now(axis, k) = m_points[i].position[axis];
        }
    }
    // The frame maps the measurement after the move onto the nominal points.
    // The residuals must move the same points with the same frame: the
    // measured ones first, then the nominal ones they land on. With the two
    // lists the other way round each residual would count the jump twice.
    Frame fitted;
    if (BestFitFrame(now, nominal, fitted, nullptr, 0.0) == 0) return false;
    const FltArray distances = FitResiduals(now, nominal, fitted);
    frame = fitted;
    for (int k = 0; k < count; ++k) residuals.push_back(distances[k]);
    return true;
}

std::string CameraJump::Format() const
{
    std::string out;
    AppendPointList(out, m_nominal);
    out += '\n';
    AppendPointList(out, m_points);
    out += '\n';
    out += '[';
    for (size_t i = 0; i < m_names.size(); ++i) {
        out += m_names[i];
        if (i + 1 < m_names.size()) out += ",\n";
    }
    out += "]\n";
    out += '\n';
    return out;
}

void CameraJump::Parse(const std::string& text)
{
    Reset();
    std::istringstream in(text);
    m_nominal = ReadPointList(in);
    m_points = ReadPointList(in);
    m_names = ReadNameList(in);
    m_current = m_names.size();
}

int CameraJump::Save(const std::string& path) const
{
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0 && (status.st_mode & S_IWUSR) == 0) {
        // A read-only jump file is made writable before it is replaced.
        if (::chmod(path.c_str(), status.st_mode | S_IWUSR) != 0) return errno;
    }
    return WriteFileAtomically(path, Format());
}

int CameraJump::Load(const std::string& path)
{
    Reset();
    std::string text;
    if (const int status = ReadFile(path, text)) return status;
    Parse(text);
    return 0;
}

int CameraJump::ReadFile(const std::string& path, std::string& bytes)
{
    struct stat status {};
    if (path.empty()) return ENOENT;
    if (!HasZeroByte(path) && ::lstat(path.c_str(), &status) != 0 && errno == ENOENT) return ENOENT;
    return ReadRegularFile(path, bytes);
}
