/*
 * Turns an indexed face set into fans with one normal and one colour per point, and can give the
 * sizes of that result without building it. LayOutFaceSet splits the coordinate list, marks the
 * polygons whose indices all name points, and has LayOutAttribute spread each attribute over the
 * points of those polygons. MeasureFaceSetLayout walks the same lists with counters; CountPolygons
 * and MeasureAttribute are the counting twins of SplitIndexList and LayOutAttribute. A change to
 * what one of a pair refuses or drops must be made in the other too, or the measured sizes stop
 * matching.
 */
#include "viewer_control/FaceSetLayout.h"

#include <cstddef>

namespace {

bool IsInRange(int32_t index, size_t count)
{
    return index >= 0 && static_cast<size_t>(index) < count;
}

// Rearranges one attribute to one entry per point; false when the face set
// must not be built.
bool LayOutAttribute(const FaceSetAttribute& attribute, const std::vector<std::vector<int32_t>>& polygons,
                     const std::vector<bool>& drawn, size_t pointCount, std::vector<Float3>& perPoint)
{
    perPoint.clear();
    if (attribute.values == nullptr || attribute.values->empty()) return true;
    const std::vector<Float3>& values = *attribute.values;
    std::vector<std::vector<int32_t>> attributePolygons;
    if (attribute.index != nullptr) {
        attributePolygons = SplitIndexList(*attribute.index);
        // Only an empty list splits into nothing; {-1} gives one empty polygon and passes.
        if (attributePolygons.empty()) return false;
    }
    perPoint.assign(pointCount, Float3{0.0f, 0.0f, 0.0f});
    if (attribute.perVertex) {
        const std::vector<std::vector<int32_t>>& source = attribute.index != nullptr ? attributePolygons : polygons;
        // Polygon p of the attribute is paired with polygon p of the coordinates, so the counts
        // must agree. Their lengths may differ; corners without an entry become zeros below.
        if (source.size() != polygons.size()) return false;
        for (size_t p = 0; p < polygons.size(); ++p) {
            // A dropped polygon may hold indices outside perPoint, so it must not be written. p
            // still advances, which keeps later polygons paired with their own entries.
            if (!drawn[p]) continue;
            for (size_t k = 0; k < polygons[p].size(); ++k) {
                const bool given = k < source[p].size() && IsInRange(source[p][k], values.size());
                perPoint[static_cast<size_t>(polygons[p][k])] =
                    given ? values[static_cast<size_t>(source[p][k])] : Float3{0.0f, 0.0f, 0.0f};
            }
        }
        return true;
    }
    // One entry per face: the first polygon of the index list, or the faces in order.
    for (size_t p = 0; p < polygons.size(); ++p) {
        if (!drawn[p]) continue;
        int32_t face = static_cast<int32_t>(p);
        bool given = IsInRange(face, values.size());
        if (attribute.index != nullptr) {
            // Only the first polygon of the index is read, as a list of one value index per face.
            // With {1, 99}, five values and three faces, face 0 takes value 1, face 1 gets zeros
            // because 99 is out of range, and face 2 because the list has ended.
            const std::vector<int32_t>& faceList = attributePolygons.front();
            given = p < faceList.size() && IsInRange(faceList[p], values.size());
            face = given ? faceList[p] : 0;
        }
        const Float3 value = given ? values[static_cast<size_t>(face)] : Float3{0.0f, 0.0f, 0.0f};
        for (int32_t point : polygons[p]) perPoint[static_cast<size_t>(point)] = value;
    }
    return true;
}

// The polygons SplitIndexList gives for the list, counted.
size_t CountPolygons(const std::vector<int32_t>& indices)
{
    size_t polygons = 0;
    // True while indices follow the last -1: {0, 1, 2, -1, 3, 4} counts one at the -1 and one more
    // for the open end.
    bool open = false;
    for (int32_t value : indices) {
        if (value == -1) {
            ++polygons;
            open = false;
        } else {
            open = true;
        }
    }
    return open ? polygons + 1 : polygons;
}

// The entries LayOutAttribute makes of the attribute (0 or the point count);
// false where it gives false.
bool MeasureAttribute(const FaceSetAttribute& attribute, size_t polygons, size_t pointCount, size_t& entries)
{
    entries = 0;
    if (attribute.values == nullptr || attribute.values->empty()) return true;
    if (attribute.index != nullptr) {
        const size_t attributePolygons = CountPolygons(*attribute.index);
        if (attributePolygons == 0) return false;
        // A per-face index is not compared, since only its first polygon is used.
        if (attribute.perVertex && attributePolygons != polygons) return false;
    }
    entries = pointCount;
    return true;
}

}  // namespace

std::vector<std::vector<int32_t>> SplitIndexList(const std::vector<int32_t>& indices)
{
    std::vector<std::vector<int32_t>> polygons;
    std::vector<int32_t> current;
    for (int32_t value : indices) {
        if (value == -1) {
            polygons.push_back(std::move(current));
            // A moved-from vector has no promised content, so it is emptied before it collects the
            // next polygon.
            current.clear();
            continue;
        }
        current.push_back(value);
    }
    if (!current.empty()) polygons.push_back(std::move(current));
    return polygons;
}

bool LayOutFaceSet(const FaceSetInput& input, FaceSetLayout& layout)
{
    layout = FaceSetLayout{};
    if (input.points == nullptr || input.coordIndex == nullptr) return false;
    const size_t pointCount = input.points->size();
    const std::vector<std::vector<int32_t>> polygons = SplitIndexList(*input.coordIndex);
    if (polygons.empty()) return false;
    std::vector<bool> drawn(polygons.size(), true);
    for (size_t p = 0; p < polygons.size(); ++p) {
        // An empty polygon stays marked as drawn; it writes no attribute entries and is skipped
        // when the fans are made.
        for (int32_t index : polygons[p]) drawn[p] = drawn[p] && IsInRange(index, pointCount);
    }
    if (!LayOutAttribute(input.normals, polygons, drawn, pointCount, layout.normals) ||
        !LayOutAttribute(input.colours, polygons, drawn, pointCount, layout.colours)) {
        // Normals may already be filled when the colours are refused, so the whole layout is
        // reset.
        layout = FaceSetLayout{};
        return false;
    }
    for (size_t p = 0; p < polygons.size(); ++p) {
        if (!drawn[p] || polygons[p].empty()) continue;
        layout.fans.emplace_back(polygons[p].begin(), polygons[p].end());
    }
    if (layout.fans.empty()) {
        layout = FaceSetLayout{};
        return false;
    }
    return true;
}

FaceSetLayoutSize MeasureFaceSetLayout(const FaceSetInput& input)
{
    if (input.points == nullptr || input.coordIndex == nullptr) return {};
    const size_t pointCount = input.points->size();
    FaceSetLayoutSize size;
    size_t polygons = 0, length = 0;
    bool drawn = true;
    // Closes the polygon read so far: drawn when every index names a point.
    const auto close = [&] {
        // Counted even when empty or dropped, because attribute polygons are matched against all
        // coordinate polygons, not just the drawn ones.
        ++polygons;
        if (drawn && length > 0) {
            ++size.fans;
            size.fanIndices += length;
        }
        length = 0;
        drawn = true;
    };
    for (int32_t value : *input.coordIndex) {
        if (value == -1) {
            close();
            continue;
        }
        ++length;
        drawn = drawn && IsInRange(value, pointCount);
    }
    if (length > 0) close();
    // Attributes can be measured only now that the polygon count is complete. Any refusal returns
    // a fresh value, so sizes counted up to then do not leak out.
    if (polygons == 0 || !MeasureAttribute(input.normals, polygons, pointCount, size.normals) ||
        !MeasureAttribute(input.colours, polygons, pointCount, size.colours) || size.fans == 0) {
        return {};
    }
    size.laidOut = true;
    return size;
}
