// Scene texts of visualisation descriptions, read into node records.
// Input: the scene text.
//
// Checks: the tree stays within the reader's record and depth limits; a copy
// of the tree is as large and as deep as the tree; clearing the root frees
// it all (the sanitizer sees any leak or double free).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "viewer_control/VRMLNode.h"
#include "viewer_control/VRMLReader.h"

namespace {

struct Size {
    size_t records = 0;
    size_t depth = 0;
};

Size Measure(const VRML::Node& node, size_t level)
{
    Size size{1, level};
    const VRML::FieldSlots& slots = node.Slots();
    for (size_t i = 0; i < slots.GetSlotCount(); ++i) {
        auto add = [&size, level](const VRML::Node& child) {
            const Size below = Measure(child, level + 1);
            size.records += below.records;
            size.depth = std::max(size.depth, below.depth);
        };
        if (const auto* single = slots.GetSlotValueAs<VRML::SFNode>(i); single != nullptr && single->node) {
            add(*single->node);
        } else if (const auto* list = slots.GetSlotValueAs<VRML::MFNode>(i)) {
            for (const auto& child : list->nodes) {
                if (child) add(*child);
            }
        }
    }
    return size;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    VRML::Group root;
    if (root.ParseScene(text) == 0) {
        // The root itself is level 0: the reader's limits count the records below it.
        const Size tree = Measure(root, 0);
        FUZZ_CHECK(tree.records - 1 <= VRML::kMaxSceneRecords);
        FUZZ_CHECK(tree.depth <= VRML::kMaxSceneDepth);
        const auto copy = root.Clone();
        const Size copied = Measure(*copy, 0);
        FUZZ_CHECK(copied.records == tree.records && copied.depth == tree.depth);
    }
    root.ClearFields();
    return 0;
}
