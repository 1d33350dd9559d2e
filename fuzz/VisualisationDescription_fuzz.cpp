// Visualisation descriptions as the host sends them to the viewer.
// Input: the description's XML text.
//
// Checks: a refused description leaves the error's code as the thread's root;
// an annotated copy, when written, is the input with nothing but the two
// marking comments added; the needed channel groups are written only as
// bracketed pairs; a scene side that maps every route is handed only
// requests that passed their checks.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/ZErrorHandler.h"
#include "fuzz/FuzzSupport.h"
#include "viewer_control/ViewerControlRegistration.h"
#include "viewer_control/ZXMLParser.h"

namespace {

class NoMapping final : public ZValueDecodingCallbackInterface {
public:
    int AttachToDecoder(const std::string&, int, unsigned int, ScenovaChannelgroupDecoder*) override { return 0; }
};

class MapEveryRoute final : public IVisualisationScene, public ISceneMappingOwner {
public:
    void DiscardScene() override {}
    int BuildScene(VRML::Group&, std::vector<SceneMappingRequest>& requests) override
    {
        for (SceneMappingRequest& request : requests) {
            FUZZ_CHECK(!request.targetNode.empty() && !request.controlPathName.empty());
            FUZZ_CHECK(request.channelNumber >= 0 && request.channelType >= 0 && request.channelType <= 3);
            FUZZ_CHECK(request.colourMap.GetColumns() == 3 && request.colourMap.GetRows() >= 1);
            FUZZ_CHECK(request.invalidColourMap.GetColumns() == 3 && request.invalidColourMap.GetRows() == 1);
            request.mapping = std::make_unique<NoMapping>();
        }
        return 0;
    }
    void HandOverScene() override {}
    void ClearSceneMappings() override {}
    int RegisterInDecoder(const std::string&, int, int, std::unique_ptr<ZValueDecodingCallbackInterface> mapping) override
    {
        FUZZ_CHECK(mapping != nullptr);
        return 0;
    }
};

std::string WithoutComment(std::string text, const std::string& comment)
{
    const size_t at = text.find(comment);
    if (at != std::string::npos) text.erase(at, comment.size());
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (RegisterViewerControlLibrary(), true);
    (void)registered;
    const std::string description(reinterpret_cast<const char*>(data), size);
    MapEveryRoute scene;
    ZXMLParser parser(scene);
    std::string annotated;
    std::string groups;
    const int result = parser.Parse(&scene, description, &annotated, &groups);
    if (result != 0) FUZZ_CHECK(GetThreadErrorHandler()->GetErrorCode() == result);
    if (!annotated.empty() && description.find("offending_input") == std::string::npos) {
        // The begin comment goes in first at or before the end comment; take the later one out first.
        const std::string restored = WithoutComment(WithoutComment(annotated, "<!--end_offending_input-->\r\n"),
                                                    "<!--begin_offending_input-->\r\n");
        FUZZ_CHECK(restored == description);
    }
    FUZZ_CHECK(groups.empty() || (groups.front() == '[' && groups.back() == ']'));
    return 0;
}
