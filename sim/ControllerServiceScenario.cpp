/*
 * Turns a line-based scenario text into a ControllerServiceScenario and then computes from it what
 * the simulated hardware looks like at a given cycle. Load reads the file and hands it to Parse,
 * which splits each line into words and lets LineParser fill a temporary scenario. Line order
 * matters there: cameras join the last controller, and stops join the path opened before them.
 * Poses depend on nothing but the path and the cycle number, so cycles can be asked for in any
 * order. Marker and LED positions are then derived from a pose, and the Describe methods write the
 * hardware out as XML.
 */
#include "sim/ControllerServiceScenario.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <numbers>
#include <sstream>

#include "core/RegularFile.h"

namespace vornsim {
namespace {

// 1u << 20 is 1048576 bytes. The error texts in Parse and Load spell out 1 MiB, so change them
// together with this.
constexpr size_t kMaxScenarioBytes = 1u << 20;

// Splits a line into words; a word in double quotes may hold blanks, and "#"
// outside quotes starts a comment. False for an unterminated quote.
bool SplitWords(const std::string& line, std::vector<std::string>& words)
{
    // Quotes and "#" count just at the start of a word: a#b stays one word, while camera "left
    // eye" # note gives the two words camera and left eye. A pair of quotes with nothing between
    // gives an empty word.
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        // The carriage return counts as a blank, so lines ending in CR LF read the same as those
        // ending in LF.
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            break;
        } else if (c == '"') {
            // The next quote closes the word; there is no escape for a quote inside one.
            const size_t end = line.find('"', i + 1);
            if (end == std::string::npos) return false;
            words.push_back(line.substr(i + 1, end - i - 1));
            i = end + 1;
        } else {
            size_t end = i;
            while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r') ++end;
            words.push_back(line.substr(i, end - i));
            i = end;
        }
    }
    return true;
}

// The whole word must be a number, so "1.5mm" fails because reading stops before the end.
// from_chars ignores the locale and accepts "inf" and "nan", which the isfinite test then refuses.
bool ToDouble(const std::string& word, double& value)
{
    const char* end = word.data() + word.size();
    const auto [at, ec] = std::from_chars(word.data(), end, value);
    return ec == std::errc() && at == end && std::isfinite(value);
}

// Decimal digits filling the whole word, in the range of T: "70000" fails for a 16-bit field
// instead of wrapping, and "-1" fails for an unsigned one. On false, value may still have been
// written, as with "12x".
template <class T>
bool ToInteger(const std::string& word, T& value)
{
    const char* end = word.data() + word.size();
    const auto [at, ec] = std::from_chars(word.data(), end, value);
    return ec == std::errc() && at == end;
}

std::string FormatNumber(double value)
{
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, end) : std::string("0");
}

// Enough for text between tags, but quotes stay as they are, so do not use it for attribute
// values. Working on single characters keeps an inserted "&" from being escaped again: a<b&c
// becomes a&lt;b&amp;c.
void AppendEscaped(std::string& out, const std::string& text)
{
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c;
        }
    }
}

// Only the text is escaped; name goes in as it is and must be a valid element name.
void AppendElement(std::string& out, const char* name, const std::string& text)
{
    out += '<';
    out += name;
    out += '>';
    AppendEscaped(out, text);
    out += "</";
    out += name;
    out += '>';
}

// Interprets one line of words at a time and adds the result to the scenario it refers to. A
// method that returns false has put the reason in m_error, without a line number, which the caller
// adds. One parser must see the lines in file order, since later lines attach to entries made by
// earlier ones.
class LineParser {
public:
    LineParser(ControllerServiceScenario& scenario, std::string& error) : m_scenario(scenario), m_error(error) {}

    // w must hold at least one word, as w[0] is read unchecked; the caller skips blank lines.
    bool Parse(const std::vector<std::string>& w)
    {
        const std::string& keyword = w[0];
        // Count comes first in the && chain, so w[1] is not touched when the value is missing.
        if (keyword == "cycle-period-us") return Count(w, 2) && Integer(w[1], m_scenario.cyclePeriodUs);
        if (keyword == "controller") return Controller(w);
        if (keyword == "camera") return Camera(w);
        if (keyword == "probe") return Probe(w);
        // Markers, LEDs and bar LEDs have the same syntax and differ just in the list they are
        // added to.
        if (keyword == "marker") return Marker(w, m_scenario.markers);
        if (keyword == "led") return Marker(w, m_scenario.leds);
        if (keyword == "pose") return Pose(w);
        if (keyword == "stop") return Stop(w, m_scenario.path, "pose stops");
        if (keyword == "feedback") return Feedback(w);
        if (keyword == "bar-led") return Marker(w, m_scenario.barLeds);
        if (keyword == "bar-stops") return BarStops(w);
        if (keyword == "bar-stop") return Stop(w, m_scenario.barPath, "bar-stops");
        return Fail("unknown keyword \"" + keyword + "\"");
    }

private:
    // Returns false so that a caller can record the reason and leave in one return statement.
    bool Fail(const std::string& what)
    {
        m_error = what;
        return false;
    }
    // count includes the keyword, but the message leaves it out: Count(w, 3) on a controller line
    // says it takes 2 values.
    bool Count(const std::vector<std::string>& w, size_t count)
    {
        if (w.size() == count) return true;
        return Fail("\"" + w[0] + "\" takes " + std::to_string(count - 1) + " values, found " +
                    std::to_string(w.size() - 1));
    }
    bool Number(const std::string& word, double& value)
    {
        // Fail runs only when the conversion did not succeed, and its false becomes the result.
        return ToDouble(word, value) || Fail("\"" + word + "\" is not a number");
    }
    template <class T>
    bool Integer(const std::string& word, T& value)
    {
        return ToInteger(word, value) || Fail("\"" + word + "\" is not a whole number in range");
    }

    bool Controller(const std::vector<std::string>& w)
    {
        if (!Count(w, 3)) return false;
        // Camera lines that follow go to this entry until the next controller line. A repeated
        // identity is not refused; it adds another entry.
        m_scenario.controllers.push_back({w[1], w[2], {}});
        return true;
    }

    // camera <identity> [name <text>] [geometry <h> <tanAlpha>]
    bool Camera(const std::vector<std::string>& w)
    {
        if (m_scenario.controllers.empty()) return Fail("a camera needs a controller line before it");
        if (w.size() < 2) return Fail("\"camera\" needs an identity");
        ControllerServiceCamera camera;
        camera.identity = w[1];
        // i moves on by the words each option uses, 2 for name and 3 for geometry. The options may
        // come in either order, and a repeated one overwrites the first. An option whose values
        // are missing ends in the "unexpected" error.
        for (size_t i = 2; i < w.size();) {
            if (w[i] == "name" && i + 1 < w.size()) {
                camera.name = w[i + 1];
                i += 2;
            } else if (w[i] == "geometry" && i + 2 < w.size()) {
                if (!Number(w[i + 1], camera.h) || !Number(w[i + 2], camera.tanAlpha)) return false;
                camera.hasGeometry = true;
                i += 3;
            } else {
                return Fail("unexpected \"" + w[i] + "\" in a camera line");
            }
        }
        // Added after the whole line has been read, so a bad option leaves no half-filled camera
        // behind.
        m_scenario.controllers.back().cameras.push_back(std::move(camera));
        return true;
    }

    // probe <identity> <class> <tip> <markers> <marker offset> <port> <ip address>
    bool Probe(const std::vector<std::string>& w)
    {
        if (!Count(w, 8)) return false;
        ControllerServiceProbe probe;
        probe.identity = w[1];
        probe.probeClass = w[2];
        // The comparison is exact, including upper and lower case.
        if (probe.probeClass != "Aerotip" && probe.probeClass != "VeliqProbe") {
            return Fail("probe class must be Aerotip or VeliqProbe");
        }
        // Stops at the first bad word, so the error names that one.
        if (!Integer(w[3], probe.tip) || !Integer(w[4], probe.numberOfMarkers) ||
            !Integer(w[5], probe.markerOffset) || !Integer(w[6], probe.portNumber)) {
            return false;
        }
        probe.ipAddress = w[7];
        m_scenario.probes.push_back(std::move(probe));
        return true;
    }

    // marker <x> <y> <z> [status <n>]
    bool Marker(const std::vector<std::string>& w, std::vector<ControllerServiceMarker>& into)
    {
        // Either 4 words or 6 with "status" in fifth place; "status" without its number makes 5
        // and is refused. The message uses w[0] because several keywords share this method.
        if (w.size() != 4 && !(w.size() == 6 && w[4] == "status")) {
            return Fail("\"" + w[0] + "\" takes x y z and optionally status <n>");
        }
        ControllerServiceMarker marker;
        if (!Number(w[1], marker.x) || !Number(w[2], marker.y) || !Number(w[3], marker.z)) return false;
        if (w.size() == 6 && !Integer(w[5], marker.status)) return false;
        into.push_back(marker);
        return true;
    }

    // pose fixed x y z | pose line x y z to x y z cycles n | pose circle x y z radius r cycles n |
    // pose stops cycles n [restart]
    bool Pose(const std::vector<std::string>& w)
    {
        // Works on a fresh path and stores it at the end, so a later pose line replaces the
        // earlier one together with its stops.
        ControllerServicePath path;
        if (w.size() < 2) return Fail("\"pose\" needs fixed, line, circle or stops");
        const std::string& kind = w[1];
        if (kind == "stops") {
            path.kind = ControllerServicePath::Kind::Stops;
            // restart is true just for the five-word form. With any other fifth word it stays
            // false, and the size test below then refuses the line.
            path.restart = w.size() == 5 && w[4] == "restart";
            if ((w.size() != 4 && !path.restart) || w[2] != "cycles") {
                return Fail("expected: pose stops cycles n [restart]");
            }
            if (!Integer(w[3], path.cycles)) return false;
            if (path.cycles == 0) return Fail("cycles must be at least 1");
            // Stored without stops; the stop lines that follow add them, taking cycles from here
            // as their default.
            m_scenario.path = path;
            return true;
        }
        // Checked before the forms of the other kinds, so a misplaced restart gets its own message
        // instead of a general one about the syntax.
        if (w.back() == "restart") return Fail("only \"pose stops\" takes restart");
        if (kind == "fixed") {
            path.kind = ControllerServicePath::Kind::Fixed;
            if (!Count(w, 5)) return false;
        } else if (kind == "line") {
            path.kind = ControllerServicePath::Kind::Line;
            if (w.size() != 11 || w[5] != "to" || w[9] != "cycles") {
                return Fail("expected: pose line x y z to x y z cycles n");
            }
            if (!Number(w[6], path.toX) || !Number(w[7], path.toY) || !Number(w[8], path.toZ) ||
                !Integer(w[10], path.cycles)) {
                return false;
            }
        } else if (kind == "circle") {
            path.kind = ControllerServicePath::Kind::Circle;
            if (w.size() != 9 || w[5] != "radius" || w[7] != "cycles") {
                return Fail("expected: pose circle x y z radius r cycles n");
            }
            if (!Number(w[6], path.radius) || !Integer(w[8], path.cycles)) return false;
        } else {
            return Fail("unknown pose path \"" + kind + "\"");
        }
        // Words 2 to 4 hold the fixed point, the start of the line or the centre of the circle.
        // The size checks in the branches above guarantee that they exist.
        if (!Number(w[2], path.x) || !Number(w[3], path.y) || !Number(w[4], path.z)) return false;
        if (path.cycles == 0) return Fail("cycles must be at least 1");
        m_scenario.path = path;
        return true;
    }

    // bar-stops cycles n
    bool BarStops(const std::vector<std::string>& w)
    {
        // Opens the bar's path just as "pose stops" opens the main one, without the restart form.
        // A second bar-stops line discards the stops collected so far.
        ControllerServicePath path;
        path.kind = ControllerServicePath::Kind::Stops;
        if (w.size() == 4 && w[3] == "restart") return Fail("only \"pose stops\" takes restart");
        if (w.size() != 3 || w[1] != "cycles") return Fail("expected: bar-stops cycles n");
        if (!Integer(w[2], path.cycles)) return false;
        if (path.cycles == 0) return Fail("cycles must be at least 1");
        m_scenario.barPath = path;
        return true;
    }

    // stop x y z [turn x|y|z degrees] [cycles n] [hidden], bar-stop likewise: the optional
    // words in that order, each at most once
    bool Stop(const std::vector<std::string>& w, ControllerServicePath& path, const char* opening)
    {
        // Stops make sense just on a path of that kind, so a stop after "pose line" is refused
        // here. opening names the missing line for the message.
        if (path.kind != ControllerServicePath::Kind::Stops) {
            return Fail("a " + w[0] + " needs a \"" + opening + "\" line before it");
        }
        if (w.size() < 4) {
            return Fail("\"" + w[0] + "\" takes x y z and optionally turn x|y|z <degrees>, cycles <n>, hidden");
        }
        ControllerServiceStop stop;
        if (!Number(w[1], stop.x) || !Number(w[2], stop.y) || !Number(w[3], stop.z)) return false;
        // The default from the opening line; a cycles option below overrides it for this stop
        // alone.
        stop.cycles = path.cycles;
        const char* const options[] = {"turn", "cycles", "hidden"};
        // Each option read moves next past its own place. After turn z 90, next is 1, so hidden
        // (2) is accepted and next becomes 3; a cycles (1) after that is below 3 and refused. A
        // repeated option fails the same way.
        size_t next = 0;  // the first option still allowed
        for (size_t i = 4; i < w.size();) {
            const auto option = std::find(std::begin(options), std::end(options), w[i]);
            if (option == std::end(options)) return Fail("unexpected \"" + w[i] + "\" in a " + w[0] + " line");
            const size_t which = static_cast<size_t>(option - std::begin(options));
            if (which < next) {
                return Fail("\"" + w[i] + "\" out of order: a " + w[0] +
                            " takes turn, then cycles, then hidden, each at most once");
            }
            next = which + 1;
            if (which == 0) {
                if (i + 2 >= w.size()) return Fail("\"turn\" needs x|y|z and <degrees>");
                if (!Turn(w[i + 1], w[i + 2], stop)) return false;
                i += 3;
            } else if (which == 1) {
                if (i + 1 >= w.size()) return Fail("\"cycles\" needs a number");
                if (!Integer(w[i + 1], stop.cycles)) return false;
                if (stop.cycles == 0) return Fail("cycles must be at least 1");
                i += 2;
            } else {
                stop.hidden = true;
                ++i;
            }
        }
        // end is the running total of cycles: stops of 3, 2 and 4 cycles get ends 3, 5 and 9. The
        // last end is the period of the path, and PathPoseAt searches these values, so they must
        // stay in rising order.
        stop.end = (path.stops.empty() ? 0 : path.stops.back().end) + stop.cycles;
        path.stops.push_back(stop);
        return true;
    }

    // turn x|y|z <degrees>: the stop's axis and angle
    bool Turn(const std::string& axisWord, const std::string& degreesWord, ControllerServiceStop& stop)
    {
        // The place in this string is the axis number PlaceAt expects: x is 0, y is 1, z is 2. The
        // length test refuses words such as "xy" and the empty word.
        const std::string axes = "xyz";
        const size_t axis = axisWord.size() == 1 ? axes.find(axisWord[0]) : std::string::npos;
        if (axis == std::string::npos) return Fail("a stop turns about x, y or z");
        double degrees = 0.0;
        if (!Number(degreesWord, degrees)) return false;
        stop.axis = static_cast<int>(axis);
        // Stored in radians, as the cosine and sine need it: 90 degrees becomes about 1.5708.
        stop.angle = degrees * std::numbers::pi / 180.0;
        return true;
    }

    // feedback <cycle> <channel> <text>
    bool Feedback(const std::vector<std::string>& w)
    {
        // Exactly one word of text, so a text with blanks must be quoted. Entries keep the order
        // of the lines and are not sorted by cycle.
        if (!Count(w, 4)) return false;
        ControllerServiceFeedback feedback;
        if (!Integer(w[1], feedback.cycle) || !Integer(w[2], feedback.channel)) return false;
        feedback.text = w[3];
        m_scenario.feedback.push_back(std::move(feedback));
        return true;
    }

    ControllerServiceScenario& m_scenario;
    std::string& m_error;
};

}  // namespace

// All or nothing: at the first bad line it returns false with the line number in error, and the
// caller's scenario keeps its old content.
bool ControllerServiceScenario::Parse(const std::string& text, ControllerServiceScenario& scenario, std::string& error)
{
    // Load already limits the file, but Parse can also be called directly with a text.
    if (text.size() > kMaxScenarioBytes) {
        error = "the scenario is larger than 1 MiB";
        return false;
    }
    ControllerServiceScenario parsed;
    std::string what;
    LineParser parser(parsed, what);
    std::istringstream lines(text);
    std::string line;
    // Counts from 1 and includes blank and comment lines, so the number matches what an editor
    // shows.
    for (int number = 1; std::getline(lines, line); ++number) {
        std::vector<std::string> words;
        if (!SplitWords(line, words)) what = "a quotation mark is not closed";
        // An unclosed quote has filled what, so its partial words are not parsed. Otherwise what
        // is still empty here, because the first failure ends the loop.
        if (what.empty() && (words.empty() || parser.Parse(words))) continue;
        error = "line " + std::to_string(number) + ": " + what;
        return false;
    }
    scenario = std::move(parsed);
    return true;
}

bool ControllerServiceScenario::Load(const std::string& path, ControllerServiceScenario& scenario, std::string& error)
{
    // Only a regular file: a FIFO given as the scenario would hold the
    // service before it opens a port, and a device would never end.
    std::string text;
    switch (ReadRegularFileQuietly(path, text, kMaxScenarioBytes)) {
    case 0:
        break;
    case ZFILEHANDLER_NOTREGULARFILE:
        error = path + ": not a regular file";
        return false;
    case ZFILEHANDLER_READFILE_TOOLARGE:
        error = path + ": the scenario is larger than 1 MiB";
        return false;
    // Every other failure of the reader gets this one message, whatever its code.
    default:
        error = "cannot open " + path;
        return false;
    }
    if (!Parse(text, scenario, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

// Returns two elements side by side, Input and Feedback, with no common root. Entries follow the
// order of the scenario lines.
std::string ControllerServiceScenario::DescribeHardware() const
{
    std::string out = "<Input><InputDevice><Identity>Z-Network driver</Identity><Configuration>";
    for (const ControllerServiceController& controller : controllers) {
        out += "<Controller>";
        AppendElement(out, "Identity", controller.identity);
        AppendElement(out, "IpAddress", controller.ipAddress);
        for (const ControllerServiceCamera& camera : controller.cameras) {
            out += "<Camera>";
            AppendElement(out, "Identity", camera.identity);
            // An optional part that was not given is left out, not written as an empty element.
            if (!camera.name.empty()) AppendElement(out, "Name", camera.name);
            if (camera.hasGeometry) {
                out += "<Geometry>";
                AppendElement(out, "h", FormatNumber(camera.h));
                AppendElement(out, "TanAlpha", FormatNumber(camera.tanAlpha));
                out += "</Geometry>";
            }
            out += "</Camera>";
        }
        out += "</Controller>";
    }
    out += "</Configuration></InputDevice></Input>";
    out += "<Feedback><FeedbackDevice><Identity>Probe feedback driver</Identity><Configuration>";
    out += DescribeProbes();
    out += "</Configuration></FeedbackDevice></Feedback>";
    return out;
}

// Gives the bare Probe elements without a wrapper, so DescribeHardware can embed them; with no
// probes the result is an empty string.
std::string ControllerServiceScenario::DescribeProbes() const
{
    std::string out;
    for (const ControllerServiceProbe& probe : probes) {
        out += "<Probe>";
        AppendElement(out, "Identity", probe.identity);
        AppendElement(out, "Class", probe.probeClass);
        AppendElement(out, "Tip", std::to_string(probe.tip));
        AppendElement(out, "NumberOfMarkers", std::to_string(probe.numberOfMarkers));
        AppendElement(out, "MarkerOffset", std::to_string(probe.markerOffset));
        AppendElement(out, "PortNumber", std::to_string(probe.portNumber));
        AppendElement(out, "IpAddress", probe.ipAddress);
        out += "</Probe>";
    }
    return out;
}

namespace {

ControllerServicePose PathPoseAt(const ControllerServicePath& path, uint64_t cycle)
{
    // The path's own point, unturned, with axis 2 (z) and status 0. This is the whole answer for a
    // fixed path and for stops without entries.
    ControllerServicePose pose{path.x, path.y, path.z, 0.0, 2, 0};
    // A 0 would make the remainders and divisions below undefined, so it counts as 1. The 64-bit
    // type gives 2 * cycles room.
    const uint64_t cycles = path.cycles == 0 ? 1 : path.cycles;
    switch (path.kind) {
    case ControllerServicePath::Kind::Fixed: break;
    case ControllerServicePath::Kind::Line: {
        // There and back in 2 * cycles. With cycles 4, step 4 gives s = 1 at the far end, step 6
        // gives (8 - 6) / 4 = 0.5 on the way back, and cycle 8 is at the start again.
        const uint64_t step = cycle % (2 * cycles);
        const double s = static_cast<double>(step <= cycles ? step : 2 * cycles - step) / static_cast<double>(cycles);
        pose.x = path.x + s * (path.toX - path.x);
        pose.y = path.y + s * (path.toY - path.y);
        pose.z = path.z + s * (path.toZ - path.z);
        break;
    }
    case ControllerServicePath::Kind::Circle: {
        // With cycles 4, cycle 5 is step 1, a quarter turn, which lies at y + radius. The angle
        // stays in the pose, so the markers turn about z as they go round. Taking the remainder
        // before converting keeps large cycle numbers exact.
        pose.angle = 2.0 * std::numbers::pi * static_cast<double>(cycle % cycles) / static_cast<double>(cycles);
        pose.x = path.x + path.radius * std::cos(pose.angle);
        pose.y = path.y + path.radius * std::sin(pose.angle);
        break;
    }
    case ControllerServicePath::Kind::Stops: {
        // Without stops there is no period to divide by, so the starting pose stands.
        if (path.stops.empty() || path.stops.back().end == 0) break;
        // The first stop that ends after the cycle's place in the period.
        const uint64_t within = cycle % path.stops.back().end;
        // With ends 3, 5 and 9, cycle 12 falls on place 3; 3 is not below 3 but is below 5, so the
        // second stop applies. The place is smaller than the last end, so the search finds a stop
        // and can be dereferenced.
        const auto stop = std::upper_bound(path.stops.begin(), path.stops.end(), within,
                                           [](uint64_t at, const ControllerServiceStop& s) { return at < s.end; });
        pose = {stop->x, stop->y, stop->z, stop->angle, stop->axis, stop->hidden ? kHiddenStatus : 0};
        break;
    }
    }
    return pose;
}

// A point given in the coordinates of a pose, in world coordinates.
void PlaceAt(const ControllerServicePose& pose, double cosine, double sine, const ControllerServiceMarker& m, double& x,
             double& y, double& z)
{
    // About axis k the two other axes turn: i = k + 1 and j = k + 2 (mod 3).
    const double in[3] = {m.x, m.y, m.z};
    // Begins as a copy, because the coordinate along the axis is not changed by the turn.
    double out[3] = {m.x, m.y, m.z};
    // An axis outside 0 to 2 is taken as z, which keeps the indexes below inside the arrays.
    const int axis = pose.axis >= 0 && pose.axis < 3 ? pose.axis : 2;
    const int i = (axis + 1) % 3;
    const int j = (axis + 2) % 3;
    // Both results are computed from in, since out[j] would go wrong if it used the already turned
    // i. About z by 90 degrees, (1, 0, 0) becomes (0, 1, 0).
    out[i] = cosine * in[i] - sine * in[j];
    out[j] = sine * in[i] + cosine * in[j];
    x = pose.x + out[0];
    y = pose.y + out[1];
    z = pose.z + out[2];
}

}  // namespace

ControllerServicePose ControllerServiceScenario::PoseAt(uint64_t cycle) const
{
    return PathPoseAt(path, cycle);
}

// The bar follows its own path with its own period, independent of the one PoseAt uses.
ControllerServicePose ControllerServiceScenario::BarPoseAt(uint64_t cycle) const
{
    return PathPoseAt(barPath, cycle);
}

// Works out the pose, cosine and sine for a single marker. To place many markers in one cycle,
// compute them once and call the other overload.
void ControllerServiceScenario::MarkerAt(uint64_t cycle, size_t marker, double& x, double& y, double& z) const
{
    const ControllerServicePose pose = PoseAt(cycle);
    MarkerAt(pose, std::cos(pose.angle), std::sin(pose.angle), marker, x, y, z);
}

// cosine and sine must belong to pose.angle; this is not checked.
void ControllerServiceScenario::MarkerAt(const ControllerServicePose& pose, double cosine, double sine, size_t marker,
                                         double& x, double& y, double& z) const
{
    // Set first, so that the outputs hold the pose's own position when the scenario has no
    // markers.
    x = pose.x;
    y = pose.y;
    z = pose.z;
    if (markers.empty()) return;
    // Marker numbers wrap around: with 4 markers, number 6 gives the one at index 2.
    PlaceAt(pose, cosine, sine, markers[marker % markers.size()], x, y, z);
}

// Same as the MarkerAt overload, but on the bar's LEDs, so pose should come from BarPoseAt.
void ControllerServiceScenario::BarLedAt(const ControllerServicePose& pose, double cosine, double sine, size_t led,
                                         double& x, double& y, double& z) const
{
    x = pose.x;
    y = pose.y;
    z = pose.z;
    if (barLeds.empty()) return;
    PlaceAt(pose, cosine, sine, barLeds[led % barLeds.size()], x, y, z);
}

}  // namespace vornsim
